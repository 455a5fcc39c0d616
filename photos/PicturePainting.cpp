/*
 * Computes where the photo and the caption band sit in an output picture and paints the frame,
 * photo and caption through a QPainter whose origin is the picture's top-left corner. PhotoBox
 * fixes the photo's rectangle, which PaintFrameAndPhoto and FillFrameRows both leave untouched.
 * FillFrameRows writes straight into a band of rows the same pixels that PaintFrameAndPhoto's
 * blended grey leaves, taken once from a small probe bitmap. LayOutCaption is the one layout that
 * CaptionRows and PaintCaption share, so the rows reserved for the caption match the rows it
 * paints.
 */
#include "photos/PicturePainting.h"

#include "photos/DrawingPrimitives.h"
#include "photos/PhotoImageIO.h"

#include <QColorSpace>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace photos {

namespace {

// 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, rounded to 3780.
constexpr int kDotsPerMeter96Dpi = 3780;
constexpr int kFrameMargin = 5;

// One side of the photo's box inside the frame.
void FramedSide(int picture, int &start, int &length) {
    // Example: a 100-pixel side gives length 90 at start 5; an 8-pixel side gives length 1 at
    // start 3, centred by integer division.
    length = std::max(1, picture - 2 * kFrameMargin);
    start = (picture - length) / 2;
}

} // namespace

QRect PhotoBox(const QSize &picture, bool frame) {
    if (!frame)
        return QRect(QPoint(0, 0), picture);
    int x, y, w, h;
    FramedSide(picture.width(), x, w);
    FramedSide(picture.height(), y, h);
    return QRect(x, y, w, h);
}

QImage NewPictureBitmap(const QSize &size) {
    QImage bitmap(size, QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    // Filling only after the null check keeps a failed allocation from being written to.
    bitmap.fill(Qt::white);
    bitmap.setDotsPerMeterX(kDotsPerMeter96Dpi);
    bitmap.setDotsPerMeterY(kDotsPerMeter96Dpi);
    return bitmap;
}

bool MakePictureOfOpaquePhoto(QImage &photo) {
    // The texts and the colour profile of the photo stay with the photo: the writer would put
    // them into the picture's file.
    if (!photo.textKeys().isEmpty() || !MakeOpaqueInPlace(photo))
        return false;
    // With the colour space, offset and resolution reset, the photo carries the same metadata as a
    // bitmap from NewPictureBitmap.
    photo.setColorSpace(QColorSpace());
    photo.setOffset(QPoint());
    photo.setDotsPerMeterX(kDotsPerMeter96Dpi);
    photo.setDotsPerMeterY(kDotsPerMeter96Dpi);
    return true;
}

void PaintFrameAndPhoto(QPainter &painter, const QSize &picture, bool frame, const QRect &photoBox,
                        const QImage &photoPart, const QPoint &position) {
    if (frame) {
        // The photo is opaque: what lies under it is never seen.
        painter.save();
        // The clip excludes the photo's box, so neither the grey nor the mat is drawn under the
        // photo.
        painter.setClipRegion(QRegion(QRect(QPoint(0, 0), picture)).subtracted(QRegion(photoBox)));
        // Half-transparent grey over the white bitmap gives the 2-pixel edge, and the mat below
        // covers the rest.
        painter.fillRect(QRect(QPoint(0, 0), picture), QColor(178, 178, 178, 128));
        const QRect mat(2, 2, picture.width() - 4, picture.height() - 4);
        if (mat.width() > 0 && mat.height() > 0)
            painter.fillRect(mat, Qt::white);
        painter.restore();
    }
    if (!photoPart.isNull())
        painter.drawImage(position, photoPart);
}

namespace {

// The pixel the frame's grey edge leaves on the white picture, as the painter blends it.
QRgb FrameEdgePixel() {
    // Working out the blended colour once from a 16x16 probe makes FillFrameRows match what the
    // painter gives. The static is initialised only on the first call.
    static const QRgb pixel = [] {
        QImage probe = NewPictureBitmap(QSize(16, 16));
        {
            QPainter painter(&probe);
            PaintFrameAndPhoto(painter, probe.size(), true, PhotoBox(probe.size(), true), QImage(), QPoint());
        }
        return probe.pixel(0, 0);
    }();
    return pixel;
}

} // namespace

void FillFrameRows(QImage &band, int top, const QSize &picture, bool frame, const QRect &photoBox) {
    // Only RGB32 bands are written; any other format is left as it is.
    if (!frame || band.format() != QImage::Format_RGB32)
        return;
    const QRgb edge = FrameEdgePixel();
    const int W = picture.width(), H = picture.height();
    const QRect mat(2, 2, W - 4, H - 4);
    const bool withMat = mat.width() > 0 && mat.height() > 0;
    // Fills columns [from, to) of a row with the edge, leaving the photo's columns alone.
    auto edgeRun = [&](QRgb *row, bool besidePhoto, int from, int to) {
        for (int x = from; x < to; ++x)
            if (!besidePhoto || x < photoBox.left() || x > photoBox.right())
                row[x] = edge;
    };
    // The rows handled are the band's rows that also lie inside the picture, so a band that runs
    // past the bottom writes nothing out of range.
    const int end = std::min(top + band.height(), H);
    for (int y = std::max(top, 0); y < end; ++y) {
        auto *row = reinterpret_cast<QRgb *>(band.scanLine(y - top));
        const bool besidePhoto = y >= photoBox.top() && y <= photoBox.bottom();
        // Rows 0-1 and the last two rows are edge across the full width. Example: with W=100, mat
        // rows hold edge only in columns 0-1 and 98-99, and their white interior is the band's own
        // white.
        if (!withMat || y < mat.top() || y > mat.bottom()) {
            edgeRun(row, besidePhoto, 0, W);
        } else {
            edgeRun(row, besidePhoto, 0, std::min(mat.left(), W));
            edgeRun(row, besidePhoto, std::max(mat.right() + 1, 0), W);
        }
    }
}

namespace {

// The caption band's rectangle (left, top, right, bottom) and the text cells' metrics.
struct CaptionLayout {
    int inset = 0, left = 0, right = 0, top = 0, bottom = 0;
    QFont titleFont, stampFont;
    CanvasTextCell titleCell, stampCell;
};

CaptionLayout LayOutCaption(const QSize &picture, bool frame, const PhotoCaption &caption) {
    CaptionLayout l;
    const PhotoTextStyle &style = caption.font;
    // The inset is the caption band's margin from the picture's edges: 8 with a frame, 3 without.
    l.inset = frame ? 8 : 3;
    l.left = l.inset;
    l.right = picture.width() - l.inset;
    l.stampFont = CanvasFont(style.fontName, 8, style.bold, style.italic);
    l.stampCell = CanvasTextMetrics(style.fontName, 8, style.bold, style.italic);
    const int H = picture.height();
    if (!caption.title.isEmpty()) {
        l.titleFont = CanvasFont(style);
        l.titleCell = CanvasTextMetrics(style);
        // With a stamp the padding doubles. Example: a title cell 20 high, a stamp and a frame on
        // a 600-row picture put the band at rows 552..592.
        const int m = caption.stamp.isEmpty() ? 5 : 10;
        const int th = l.titleCell.height;
        if (caption.titleOnTop) {
            l.top = l.inset;
            l.bottom = 2 * m + l.inset + th;
        } else {
            l.bottom = H - l.inset;
            l.top = H - (2 * m + l.inset + th);
        }
    } else {
        l.bottom = H - l.inset;
        // A stamp-only band is the stamp cell plus 8 pixels, always at the bottom.
        l.top = H - (8 + l.inset + l.stampCell.height);
    }
    return l;
}

} // namespace

std::pair<int, int> CaptionRows(const QSize &picture, bool frame, const PhotoCaption &caption) {
    if (caption.title.isEmpty() && caption.stamp.isEmpty())
        return {0, 0};
    const CaptionLayout l = LayOutCaption(picture, frame, caption);
    // Glyphs may reach beyond their cells; a cell's height either way is ample.
    const int reach = std::max(l.titleCell.height, l.stampCell.height) + 2;
    // The reach is clamped to the picture, so the rows returned always fall within [0, height].
    return {std::max(0, l.top - reach), std::min(picture.height(), l.bottom + reach)};
}

void PaintCaption(QPainter &painter, QPaintDevice *metrics, const QSize &picture, bool frame,
                  const PhotoCaption &caption) {
    if (caption.title.isEmpty() && caption.stamp.isEmpty())
        return;
    const CaptionLayout l = LayOutCaption(picture, frame, caption);
    painter.save();
    // Text colour comes from the caption's style; save and restore keep the pen and font from
    // leaking to the caller's painter.
    painter.setPen(ColorToQColor(caption.font.fontColor));
    // Text cells are placed by their top-left corner.
    auto writeText = [&](const QFont &font, const CanvasTextCell &cell, int x, int y, const QString &text) {
        painter.setFont(font);
        painter.drawText(x, y + cell.ascent, text);
    };
    DrawRoundRect(painter, l.left, l.top, l.right, l.bottom, caption.bandColor, 128);
    if (!caption.title.isEmpty()) {
        const int tw = QFontMetrics(l.titleFont, metrics).horizontalAdvance(caption.title);
        // Centred and right-aligned titles are measured from the bitmap's edge, not the band's.
        const int bandWidth = picture.width() - 2 * l.inset;
        int x = l.left + 10;
        // Example: on a 400-wide framed picture the band width is 384, so a 100-pixel title starts
        // at x=142 when centred and x=284 when right-aligned.
        if (caption.titleAlignment == 1)
            x = bandWidth / 2 - tw / 2;
        else if (caption.titleAlignment == 2)
            x = bandWidth - tw;
        writeText(l.titleFont, l.titleCell, x, l.top + 5, caption.title);
        // The stamp sits 2 pixels above the band's bottom, under the title.
        if (!caption.stamp.isEmpty())
            writeText(l.stampFont, l.stampCell, l.left + 10, l.bottom - l.stampCell.height - 2,
                      caption.stamp);
    } else {
        writeText(l.stampFont, l.stampCell, l.left + 10, l.top + 4, caption.stamp);
    }
    painter.restore();
}

} // namespace photos
