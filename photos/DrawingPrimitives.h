#pragma once
// The small drawing pieces that the album output and the on-screen drawing share.
#include "photos/PhotoStyle.h"

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QString>
#include <cstdint>

class QPainter;

struct RgbBytes {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const RgbBytes &) const = default;
};

// -1 is white; negative values name system colours (0x80000000 | index) and resolve to the
// current palette; otherwise red is bits 0-7, green 8-15, blue 16-23.
RgbBytes ColorToRgb(TColor color);
// alpha << 24 | red << 16 | green << 8 | blue, which is also Qt's QRgb layout.
QRgb ColorWithAlpha(TColor color, int alpha);
inline QColor ColorToQColor(TColor color, int alpha = 255) {
    return QColor::fromRgba(ColorWithAlpha(color, alpha));
}

// A rectangle given as left, top, right, bottom (right and bottom exclusive, as the drawing
// code measures boxes); width or height may come out zero or negative.
inline QRect LtrbRect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// The half-transparent rounded band: the rectangle inset by 2, corner radius 5, filled with the
// colour at `alpha` (0..255) and outlined 1 pixel in grey (178, 178, 178). alpha < 0: no fill and
// an opaque outline in the colour, 2 pixels wide for -2.
// The painter is switched to anti-aliasing for the call unless useCanvasSettings is set (the
// caller's painter is then used as it is set up); its state is restored either way.
void DrawRoundRect(QPainter &canvas, int left, int top, int right, int bottom, TColor color, int alpha,
                   bool useCanvasSettings = false);

// One line of text placed relative to the point (x * scale, y * scale): hAlign / vAlign 0 near,
// 2 far, anything else centred. style 1 bold, 2 italic, 3 both, else regular. size * scale is
// the em size in pixels. An unknown face falls back to the sans-serif family.
void DrawCaptionText(QPainter &graphics, int x, int y, double scale, int hAlign, int vAlign, int style,
                     TColor color, int size, const QString &text, const QString &fontName);

// The installed family that stands for a face name, as the font service resolves it for the PDF
// writer too: the face itself when installed, else its metric-compatible alias (Arial ->
// Liberation Sans, Tahoma -> DejaVu Sans...), else DejaVu Sans.
QString ResolveFontFamily(const QString &faceName, bool bold = false, bool italic = false);

// A font as the program's canvases use it: the face resolved, the size in points turned into
// pixels at 96 dpi (rounded, as the platform did), bold and italic.
QFont CanvasFont(const QString &faceName, int pointSize, bool bold, bool italic);
inline QFont CanvasFont(const PhotoTextStyle &style) {
    return CanvasFont(style.fontName, style.fontSize, style.bold, style.italic);
}

// A canvas's text height (ascent + descent) and ascent for that font at 96 dpi, from the font
// service's GDI-style metrics: text cells are placed by their top-left corner.
struct CanvasTextCell {
    int height = 0;
    int ascent = 0;
};
CanvasTextCell CanvasTextMetrics(const QString &faceName, int pointSize, bool bold, bool italic);
inline CanvasTextCell CanvasTextMetrics(const PhotoTextStyle &style) {
    return CanvasTextMetrics(style.fontName, style.fontSize, style.bold, style.italic);
}
