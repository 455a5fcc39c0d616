#pragma once
// Enumerations and records of the document.
#include "pdf/objects/PdfTypes.h"

#include <QByteArray>
#include <cstdint>

namespace pdf {

class TPdfDictionaryObject;
class TPdfImage; // pdf/images

enum TPDFVersType : std::uint8_t { pdf10, pdf11, pdf12, pdf13, pdf14, pdf15, pdf16, pdf17 };
enum TPdfKeyType : std::uint8_t { k40, k128, aes128 };

enum TPdfProtection : std::uint8_t {
    prPrint,
    prModifyStructure,
    prInformationCopy,
    prEditAnnotations,
    prPrint12bit,
    prFillAnnotations,
    prExtractContent,
    prAssemble,
};
using TPdfProtectOptions = TEnumSet<TPdfProtection>;

enum TPdfViewerPreference : std::uint8_t {
    vpHideToolbar,
    vpHideMenubar,
    vpHideWindowUI,
    vpFitWindow,
    vpCenterWindow
};
using TPdfViewerPreferences = TEnumSet<TPdfViewerPreference>;

enum TPdfPageLayout : std::uint8_t { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPdfPageMode : std::uint8_t { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen, pmUseAttachments };
enum TPdfCompressionMethod : std::uint8_t { cmNone, cmFlateDecode };
enum TPdfImageCompressionType : std::uint8_t { icFlate, icJpeg, icCCITT31, icCCITT32, icCCITT42 };
enum TPdfActionScriptType : std::uint8_t {
    astOpen,
    astClose,
    astWillSave,
    astDidSave,
    astWillPrint,
    astDidPrint
};

// One page of the document, in page order.
struct TPdfPageEntry {
    TPdfDictionaryObject *Page = nullptr;
    std::int32_t ObjectNumber = 0;
    std::int32_t GenerationNumber = 0;
};

// One image of the document's image table (filled by the images area).
struct TPdfImageObject {
    int ImageNumber = 0;
    QByteArray Name;            // "Im" and the number
    TPdfImage *Image = nullptr; // owned by the object table
    int Width = 0;
    int Height = 0;
};

} // namespace pdf
