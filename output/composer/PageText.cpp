#include "output/composer/PageText.h"

#include "pdf/page/PdfPage.h"
#include "pdf/page/PdfPageText.h"
#include "platform/CodePage.h"

namespace composer {

long double PageTextWidth(pdf::TPdfPage &page, const QByteArray &text) {
    return page.TextWidth(text);
}

void PageTextOut(pdf::TPdfPage &page, float x, float y, const QString &text) {
    page.UnicodeTextOutStr(x, y, 0, text);
}

QString PageFontFace(pdf::TPdfPage &page, const QString &requested) {
    if (auto *text = dynamic_cast<pdf::TPdfPageText *>(page.PageFonts())) {
        const QByteArray face = text->CurrentFont().FaceName;
        if (!face.isEmpty())
            return platform::FromSystemCodePage(face);
    }
    return requested;
}

} // namespace composer
