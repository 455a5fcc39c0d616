#include "output/composer/PageText.h"

#include "pdf/page/PdfPage.h"
#include "pdf/page/PdfPageText.h"
#include "platform/CodePage.h"
#include "platform/CommonHelpers.h"

namespace composer {

long double PageLineWidth(pdf::TPdfPage &page, const QString &line) {
    pdf::TPdfPageText &text = page.Text();
    const auto *chars = reinterpret_cast<const char16_t *>(line.utf16());
    const int length = static_cast<int>(line.size());
    // Letters from a face that stands in for the chosen one are measured as they are drawn.
    if (text.DrawsFromOtherFaces(chars, length))
        return text.UnicodeTextWidth(chars, length);
    return page.TextWidth(platform::ToSystemCodePage(StripPolishDiacritics(line)));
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
