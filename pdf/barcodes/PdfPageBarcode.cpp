// Barcodes on a page: TPdfPage::DrawBarcode and the canvas that draws with the page's operators.
#include "pdf/page/PdfPage.h"

#include "pdf/barcodes/PdfBarcode.h"

#include <cmath>

namespace pdf {

void TPdfPageBarcodeCanvas::Save() {
    m_fontChanged = false;
    m_page.GStateSave();
    m_page.SetLineWidth(1);
}

void TPdfPageBarcodeCanvas::Restore() {
    m_page.GStateRestore();
    // The caller's font choice is the page's, not the content's: "Q" does not bring it back.
    if (m_fontChanged) {
        const TPdfFontRequest font = m_savedFont;
        m_page.SetFont(font.Name, font.Styles, font.Size, font.Charset, font.Vertical);
    }
}

void TPdfPageBarcodeCanvas::colours(TColor pen, TColor brush) {
    if (pen != m_page.StrokeColor())
        m_page.SetRGBStrokeColor(pen);
    if (brush != m_page.FillColor())
        m_page.SetRGBFillColor(brush);
}

void TPdfPageBarcodeCanvas::Polygon(const std::array<QPoint, 4> &points, TColor pen, TColor brush) {
    colours(pen, brush);
    m_page.MoveTo(static_cast<float>(points[0].x()), static_cast<float>(points[0].y()));
    for (std::size_t i = 1; i < points.size(); ++i)
        m_page.LineTo(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()));
    m_page.ClosePathFillAndStroke();
}

void TPdfPageBarcodeCanvas::Rectangle(int left, int top, int right, int bottom, TColor pen, TColor brush) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return;
    colours(pen, brush);
    // The outline runs through the last pixel inside, one unit wide, as a canvas draws it.
    m_page.Rectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - 1 - left),
                     static_cast<float>(bottom - 1 - top));
    m_page.FillAndStroke();
}

void TPdfPageBarcodeCanvas::SetFont(const platform::CanvasFont &font) {
    if (!m_fontChanged)
        m_savedFont = m_page.FontRequest();
    m_fontChanged = true;
    TFontStyles styles;
    if (font.Bold)
        styles.Include(fsBold);
    if (font.Italic)
        styles.Include(fsItalic);
    m_page.SetFont(font.Name, styles, static_cast<float>(font.Size), 0, false);
}

void TPdfPageBarcodeCanvas::TextOut(int x, int y, const QByteArray &text, TColor color, double angle) {
    colours(m_page.StrokeColor(), color);
    m_page.OutText(static_cast<float>(x), static_cast<float>(y), angle, text);
}

int TPdfPageBarcodeCanvas::TextWidth(const QByteArray &text) {
    return static_cast<int>(std::lround(m_page.TextWidth(text)));
}

int TPdfPageBarcodeCanvas::TextHeight(const QByteArray &text) {
    return static_cast<int>(std::lround(m_page.TextHeight(text)));
}

int TPdfPageBarcodeCanvas::FontHeight() {
    return -static_cast<int>(std::lround(m_page.FontRequest().Size));
}

void TPdfPage::DrawBarcode(TPdfBarcodeType type, int left, int top, int height, int modul, float angle,
                           const QByteArray &text, bool checksum, TColor barColor, TColor spaceColor) {
    TPdfBarcode barcode;
    barcode.SetTyp(type);
    barcode.SetTop(top);
    barcode.SetLeft(left);
    barcode.SetHeight(height);
    barcode.SetModul(modul);
    barcode.SetAngle(angle);
    barcode.SetText(text);
    barcode.SetChecksum(checksum);
    barcode.SetColorBar(barColor);
    barcode.SetColor(spaceColor);
    // On the page canvas, which becomes page content when the page closes; a page without one
    // (closed already) gets the bars straight from its operators.
    if (platform::MetafileCanvas *pageCanvas = GetCanvas()) {
        TPdfMetafileBarcodeCanvas canvas(*pageCanvas);
        barcode.DrawBarcode(canvas);
    } else {
        TPdfPageBarcodeCanvas canvas(*this);
        barcode.DrawBarcode(canvas);
    }
}

} // namespace pdf
