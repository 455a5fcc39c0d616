#include "pdf/images/PdfImageTypes.h"

namespace pdf {

TPdfImageKind KindForCompression(TPdfImageCompressionType type) {
    switch (type) {
    case TPdfImageCompressionType::icJpeg:
        return TPdfImageKind::Jpeg;
    case TPdfImageCompressionType::icCCITT31:
        return TPdfImageKind::Ccitt31;
    case TPdfImageCompressionType::icCCITT32:
        return TPdfImageKind::Ccitt32;
    case TPdfImageCompressionType::icCCITT42:
        return TPdfImageKind::Ccitt42;
    case TPdfImageCompressionType::icFlate:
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
