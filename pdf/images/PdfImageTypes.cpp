/*
 * Maps the document's compression choices to image storages, with icFlate and any value outside
 * the switch falling back to Flate. It also names the PDF filter for each storage; all three CCITT
 * kinds share CCITTFaxDecode.
 */
#include "pdf/images/PdfImageTypes.h"

namespace pdf {

TPdfImageKind KindForCompression(TPdfImageCompressionType type) {
    switch (type) {
    case icJpeg:
        return TPdfImageKind::Jpeg;
    case icCCITT31:
        return TPdfImageKind::Ccitt31;
    case icCCITT32:
        return TPdfImageKind::Ccitt32;
    case icCCITT42:
        return TPdfImageKind::Ccitt42;
    case icFlate:
        break;
    }
    return TPdfImageKind::Flate;
}

QByteArray TPdfImageDescription::FilterName() const {
    switch (kind) {
    case TPdfImageKind::Jpeg:
        return "DCTDecode";
    case TPdfImageKind::Flate:
        return "FlateDecode";
    default:
        return "CCITTFaxDecode";
    }
}

} // namespace pdf
