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
    // A line holding a character outside the code page, or letters from a face that stands in for
    // the chosen one, is measured as it is drawn.
    bool lossless = true;
    const QByteArray bytes = platform::ToSystemCodePage(StripPolishDiacritics(line), &lossless);
    if (!lossless || text.DrawsFromOtherFaces(chars, length))
        return text.UnicodeTextWidth(chars, length);
    return page.TextWidth(bytes);
}

void PageTextOut(pdf::TPdfPage &page, float x, float y, const QString &text) {
    page.UnicodeTextOutStr(x, y, 0, text);
}

QString PageFontFace(pdf::TPdfPage &page, const QString &requested) {
    if (auto *text = dynamic_cast<pdf::TPdfPageText *>(page.PageFonts())) {
        const QString &face = text->CurrentFont().FaceName;
        if (!face.isEmpty())
            return face;
    }
    return requested;
}

} // namespace composer
