#pragma once
// The page's door to the fonts area: the fonts and text state of one page live behind this
// interface, which the page owns and calls at its fixed points (font selection, page close, page
// release). Without an installed TPdfPageFonts the page only remembers the requested font.
#include "pdf/page/PdfPageTypes.h"

#include <QString>

namespace pdf {

class TPdfPage;

// The arguments of the last SetFont on the page.
struct TPdfFontRequest {
    QString Name = QStringLiteral("Arial");
    TFontStyles Styles;
    float Size = 10;
    int Charset = 0;
    bool Vertical = false;
};

class TPdfPageFonts {
public:
    virtual ~TPdfPageFonts() = default;
    // Selects the current font (writes no content line).
    virtual void SetFont(const TPdfFontRequest &request) = 0;
    // ClosePage, after the canvas is converted and before the content is assembled: keep the
    // current font in the page's font list when text was drawn in it.
    virtual void ClosePageFonts() = 0;
    // Page release (after ClosePage): write every font of the page's list as PDF objects and enter
    // them in the page's Font resources. Exceptions pass to the document call that released the page.
    virtual void StoreFonts() = 0;
};

} // namespace pdf
