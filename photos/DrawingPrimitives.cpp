/*
 * Converts colour values to RGB and draws rounded rectangles and caption text with QPainter. Font
 * families and metrics are resolved through the platform FontService. Negative colours name system
 * colours, taken from the application palette where a role is mapped and from a fixed table
 * otherwise. The font helpers fall back to a default family, or to QFontMetrics, when the service
 * throws, and they size fonts in pixels at 96 dpi.
 */
#include "photos/DrawingPrimitives.h"

#include "platform/fonts/FontService.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

// Windows' default system colours (0xRRGGBB) by index, for colours the palette has no role for.
QRgb DefaultSystemColor(int index) {
    static const QRgb kDefaults[] = {0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464,
                                     0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7,
                                     0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                     0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA,
                                     0xD7E4F2, 0x3399FF, 0xF0F0F0};
    // Indices outside the table give black.
    if (index >= 0 && index < int(std::size(kDefaults)))
        return kDefaults[index];
    return 0x000000;
}

// The current palette's colour for a system colour index, where the palette has one.
bool PaletteSystemColor(int index, QRgb &rgb) {
    // Without a QGuiApplication there is no palette, so the caller uses the fixed table.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    static const std::pair<int, QPalette::ColorRole> kRoles[] = {
        {4, QPalette::Button},      {5, QPalette::Base},         {7, QPalette::Text},
        {8, QPalette::Text},        {13, QPalette::Highlight},   {14, QPalette::HighlightedText},
        {15, QPalette::Button},     {16, QPalette::Mid},         {17, QPalette::PlaceholderText},
        {18, QPalette::ButtonText}, {20, QPalette::Light},       {21, QPalette::Shadow},
        {22, QPalette::Midlight},   {23, QPalette::ToolTipText}, {24, QPalette::ToolTipBase},
        {30, QPalette::Button}};
    for (const auto &[systemIndex, role] : kRoles)
        if (systemIndex == index) {
            // The palette's alpha is dropped, leaving 0xRRGGBB like the table.
            rgb = QGuiApplication::palette().color(role).rgb() & 0xFFFFFF;
            return true;
        }
    return false;
}

} // namespace

RgbBytes ColorToRgb(TColor color) {
    // -1 means white, and it is checked before the system colour branch handles the other
    // negatives.
    if (color == -1)
        return {255, 255, 255};
    if (color < 0) {
        // Other negative values use their low byte as the system colour index.
        const int index = color & 0xFF;
        QRgb rgb;
        if (!PaletteSystemColor(index, rgb))
            rgb = DefaultSystemColor(index);
        return {std::uint8_t(qRed(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qBlue(rgb))};
    }
    // Non-negative values hold red in the low byte, then green, then blue: 0x123456 gives red
    // 0x56, green 0x34 and blue 0x12.
    return {std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF),
            std::uint8_t((color >> 16) & 0xFF)};
}

QRgb ColorWithAlpha(TColor color, int alpha) {
    const RgbBytes c = ColorToRgb(color);
    // Only the low 8 bits of alpha are kept, so 256 becomes 0.
    return (QRgb(alpha & 0xFF) << 24) | (QRgb(c.red) << 16) | (QRgb(c.green) << 8) | QRgb(c.blue);
}

void DrawRoundRect(QPainter &canvas, int left, int top, int right, int bottom, TColor color, int alpha,
                   bool useCanvasSettings) {
    canvas.save();
    if (!useCanvasSettings)
        canvas.setRenderHint(QPainter::Antialiasing, true);
    // Outline coordinates name pixel centres, as the original drawing library placed them.
    canvas.translate(0.5, 0.5);

    QPen pen(QColor(178, 178, 178), 1);
    // Negative alpha draws only the outline in the given colour, 2 px wide for -2 and 1 px
    // otherwise. Other alphas fill with the colour, alpha capped at 255, inside a 1 px grey
    // outline.
    if (alpha < 0) {
        pen = QPen(ColorToQColor(color), alpha == -2 ? 2 : 1);
        canvas.setBrush(Qt::NoBrush);
    } else {
        canvas.setBrush(ColorToQColor(color, std::min(alpha, 255)));
    }
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.setPen(pen);

    // The shape sits 2 px inside each edge and has 5 px corners: left 0 and right 20 give x 2 and
    // width 16.
    const qreal x = left + 2, y = top + 2, w = right - left - 4, h = bottom - top - 4, r = 5, d = 2 * r;
    // Angles are converted from clockwise (y down) to Qt's counter-clockwise degrees.
    QPainterPath path;
    path.moveTo(x + r, y);
    path.lineTo(x + w - d, y);
    path.arcTo(x + w - d, y, d, d, -270, -90);
    path.lineTo(x + w, y + r);
    path.lineTo(x + w, y + h - d);
    path.arcTo(x + w - d, y + h - d, d, d, 0, -90);
    path.lineTo(x + w - d, y + h);
    path.lineTo(x + r, y + h);
    path.arcTo(x, y + h - d, d, d, -90, -90);
    path.lineTo(x, y + h - d);
    path.lineTo(x, y + r);
    path.arcTo(x, y, d, d, -180, -90);
    path.closeSubpath();
    canvas.drawPath(path);
    canvas.restore();
}

QString ResolveFontFamily(const QString &faceName, bool bold, bool italic) {
    try {
        // Any exception from the font service falls back to its default family.
        return platform::FontService::Get().Locate(faceName, bold, italic).Family;
    } catch (...) {
        return platform::FontService::DefaultFamily();
    }
}

namespace {

// Points to pixels at 96 dpi as MulDiv rounds: half away from zero.
int PointsToPixels(int points) {
    // 12 pt gives 16 px, and 10 pt gives 13.33, which rounds to 13.
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

} // namespace

QFont CanvasFont(const QString &faceName, int pointSize, bool bold, bool italic) {
    QFont font(ResolveFontFamily(faceName, bold, italic));
    // The size is at least 1 px, so 0 pt still gives a usable font.
    font.setPixelSize(std::max(1, PointsToPixels(pointSize)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

CanvasTextCell CanvasTextMetrics(const QString &faceName, int pointSize, bool bold, bool italic) {
    try {
        const platform::TextMetrics tm =
            platform::FontService::Get().CanvasTextMetrics(faceName, bold, italic, pointSize, 96);
        // A zero height from the service counts as a failure, and the fallback measures the Qt
        // font that CanvasFont builds.
        if (tm.Height > 0)
            return {tm.Height, tm.Ascent};
    } catch (...) {
    }
    const QFontMetrics fm(CanvasFont(faceName, pointSize, bold, italic));
    return {fm.height(), fm.ascent()};
}

void DrawCaptionText(QPainter &graphics, int x, int y, double scale, int hAlign, int vAlign, int style,
                     TColor color, int size, const QString &text, const QString &fontName) {
    const double em = size * scale;
    // The !(em > 0) test also rejects a NaN scale.
    if (!(em > 0) || text.isEmpty())
        return;
    // Style 1 is bold, 2 italic and 3 both; any other value is plain.
    QFont font(ResolveFontFamily(fontName, style == 1 || style == 3, style == 2 || style == 3));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    font.setBold(style == 1 || style == 3);
    font.setItalic(style == 2 || style == 3);

    int flags = Qt::TextDontClip | Qt::TextSingleLine;
    // 0 means left (or top), 2 right (or bottom), and any other value centred.
    flags |= hAlign == 0 ? Qt::AlignLeft : hAlign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= vAlign == 0 ? Qt::AlignTop : vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;

    // Both the anchor point and the font size (through em) are multiplied by scale.
    graphics.save();
    graphics.setFont(font);
    graphics.setPen(ColorToQColor(color));
    // A zero-size layout box: the alignments place the text around the point.
    graphics.drawText(QRectF(x * scale, y * scale, 0, 0), flags, text);
    graphics.restore();
}
