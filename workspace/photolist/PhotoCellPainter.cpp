/*
 * Paints one cell of the photo list and the preview pane. PaintPhotoCell measures the title first,
 * because the photo box takes only the height left above the title band. It then draws the photo
 * according to the thumbnail state, and last the rounded rectangles of the selection or the row
 * mark. The painter is saved and restored, so the font and pen set here do not carry over to the
 * next cell. PaintPreview draws the selected photo in the whole client area, with a placeholder
 * chosen by whether any path is selected.
 */
#include "workspace/photolist/PhotoCellPainter.h"

#include "photos/DrawingPrimitives.h"
#include "photos/PhotoDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace photolist {
namespace {

constexpr TColor Rgb(int r, int g, int b) {
    // Red goes in the low byte and blue in the high one: Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0,
    // 255) is 0xFF0000.
    return r | (g << 8) | (b << 16);
}

constexpr TColor SelectedFill = Rgb(84, 151, 241);
constexpr TColor SelectedOutline = Rgb(0, 0, 255);
constexpr TColor MarkColours[3] = {Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(0, 0, 255)};

QFont titleFont() {
    QFont font(ResolveFontFamily(QStringLiteral("Tahoma")));
    font.setPixelSize(12);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace

QString IconTitleText(const album::PhotoEntry &entry) {
    QString text = entry.SubItems[album::SubTitleCopy];
    // The cut keeps IconTitleMaxLength characters and then adds "...", so the text can run three
    // characters over. "*)" is added after the cut, so it is never cut off.
    if (text.size() > IconTitleMaxLength)
        text = text.left(IconTitleMaxLength) + QStringLiteral("...");
    if (entry.OnTitlePage())
        text += QStringLiteral("*)");
    return text;
}

int TitleColumnWidth(int listWidth, int otherColumnsWidth) {
    // A list 600 wide with 300 in the other columns gives 270. A list 300 wide with 250 gives 20,
    // which is raised to the floor of 100.
    const int width = listWidth - 30 - otherColumnsWidth;
    return width <= 100 ? 100 : width;
}

void PaintPhotoCell(QPainter &painter, const QRect &cell, const album::PhotoEntry &entry, int row, bool selected,
                    const QColor &background, int listTextHeight, const QString &thumbnailPath,
                    ThumbnailState thumbnail) {
    painter.save();
    painter.fillRect(cell, background);

    // The title at the bottom of the cell; the photo takes the space above it.
    const QString text = IconTitleText(entry);
    int t = 0;
    if (!text.isEmpty()) {
        const QFont font = titleFont();
        painter.setFont(font);
        QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The height of 400 only bounds the measurement. The text wraps inside the cell's width
        // less 3 pixels on each side.
        const QRectF layout(cell.left() + 3, cell.top() + 5, cell.width() - 6, 400);
        const QRectF measured = painter.boundingRect(layout, text, option);
        // With a measured height of 30 and listTextHeight 16, t is 34. The title box is then
        // anchored to the cell's bottom edge by t.
        t = static_cast<int>(measured.height() + listTextHeight / 4);
        painter.setPen(QColor(128, 128, 128));
        const QRectF box(layout.left(), cell.top() + cell.height() - t, layout.width(), t);
        painter.drawText(box, text, option);
    }

    PhotoBoxStyle style;
    style.margin = 10;
    style.shadow = true;
    style.background = QColorToTColor(background);
    style.wholeImage = true;
    style.topAlign = true;
    style.frame = true;
    // The photo stops 2 pixels above the title band. With no title, t stays 0 and the photo
    // reaches almost to the bottom.
    const QRect photoBox = LtrbRect(cell.left() + 6, cell.top() + 5, cell.left() + cell.width() - 6,
                                    cell.top() + cell.height() - t - 2);
    const QString photoPath = entry.Path();
    switch (thumbnail) {
    case ThumbnailState::Ready:
        DrawPhotoInRect(painter, photoBox, photoPath, thumbnailPath, style, PlaceholderUnreadable);
        break;
    case ThumbnailState::Pending:
        // Not "unreadable" while a worker is still making it: the empty frame stands in.
        DrawPhotoInRect(painter, photoBox, photoPath, QString(), style, PlaceholderNone);
        break;
    case ThumbnailState::Unavailable:
        DrawPhotoInRect(painter, photoBox, photoPath, QString(), style, PlaceholderUnreadable);
        break;
    }

    const int right = cell.left() + cell.width();
    const int bottom = cell.top() + cell.height();
    if (selected) {
        DrawRoundRect(painter, cell.left(), cell.top(), right, bottom, SelectedFill, 30);
        DrawRoundRect(painter, cell.left(), cell.top(), right, bottom, SelectedOutline, -2);
    } else {
        // Adding 3 before the second modulo keeps the index in 0 to 2 even for a negative row: row
        // -1 gives (-1 + 3) % 3 = 2.
        DrawRoundRect(painter, cell.left(), cell.top(), right, bottom, MarkColours[((row % 3) + 3) % 3], 10);
    }
    painter.restore();
}

void PaintPreview(QPainter &painter, const QRect &client, const QString &selectedPath,
                  const QString &thumbnailPath) {
    PhotoBoxStyle style;
    style.margin = 10;
    style.shadow = false;
    // White in the packing of Rgb.
    style.background = 0xFFFFFF;
    style.wholeImage = true;
    style.topAlign = true;
    style.frame = true;
    DrawPhotoInRect(painter, client, selectedPath, thumbnailPath, style,
                    selectedPath.isEmpty() ? PlaceholderNoFile : PlaceholderUnreadable);
}

} // namespace photolist
