// The barcode canvas over a recording canvas.
#include "pdf/barcodes/PdfBarcode.h"

#include "platform/CodePage.h"

#include <cmath>

namespace pdf {

// Save copies the canvas's font, pen and brush into the members, and Restore writes those copies
// back. Drawing between the two calls therefore leaves the recording canvas's tools as they were.
// A second Save before Restore overwrites the first copy.
void TPdfMetafileBarcodeCanvas::Save() {
    m_font = m_canvas.Font;
    m_pen = m_canvas.Pen;
    m_brush = m_canvas.Brush;
}

void TPdfMetafileBarcodeCanvas::Restore() {
    m_canvas.Font = m_font;
    m_canvas.Pen = m_pen;
    m_canvas.Brush = m_brush;
}

// Polygon and Rectangle both call this, so every shape is drawn with a solid pen one unit wide and
// a solid brush in the given colours.
void TPdfMetafileBarcodeCanvas::tools(TColor pen, TColor brush) {
    m_canvas.Pen = {static_cast<std::uint32_t>(pen), 1, platform::PenStyle::Solid};
    m_canvas.Brush = {static_cast<std::uint32_t>(brush), platform::BrushStyle::Solid};
}

void TPdfMetafileBarcodeCanvas::Polygon(const std::array<QPoint, 4> &points, TColor pen, TColor brush) {
    tools(pen, brush);
    m_canvas.Polygon(std::vector<QPoint>(points.begin(), points.end()));
}

void TPdfMetafileBarcodeCanvas::Rectangle(int left, int top, int right, int bottom, TColor pen,
                                          TColor brush) {
    tools(pen, brush);
    m_canvas.Rectangle(left, top, right, bottom);
}

// The pen takes the font's colour, and the brush becomes solid white for whatever is drawn after
// the font is set.
void TPdfMetafileBarcodeCanvas::SetFont(const platform::CanvasFont &font) {
    m_canvas.Font = font;
    m_canvas.Pen.Color = font.Color;
    m_canvas.Brush = {0xFFFFFF, platform::BrushStyle::Solid};
}

void TPdfMetafileBarcodeCanvas::TextOut(int x, int y, const QByteArray &text, TColor color, double angle) {
    // Orientation is the angle times ten, rounded by lround: 37.25 degrees gives 372.5, which
    // becomes 373.
    m_canvas.Font.Orientation = static_cast<int>(std::lround(angle * 10));
    m_canvas.Font.Color = static_cast<std::uint32_t>(color);
    m_canvas.Pen.Color = static_cast<std::uint32_t>(color);
    m_canvas.Brush.Color = static_cast<std::uint32_t>(color);
    // The bytes are converted from the system code page before drawing. TextWidth and TextHeight
    // convert the same way, so the measured text is the drawn text.
    m_canvas.TextOut(x, y, platform::FromSystemCodePage(text));
}

int TPdfMetafileBarcodeCanvas::TextWidth(const QByteArray &text) {
    return m_canvas.TextWidth(platform::FromSystemCodePage(text));
}

int TPdfMetafileBarcodeCanvas::TextHeight(const QByteArray &text) {
    return m_canvas.TextHeight(platform::FromSystemCodePage(text));
}

int TPdfMetafileBarcodeCanvas::FontHeight() {
    return m_canvas.Font.LogicalHeight();
}

} // namespace pdf
