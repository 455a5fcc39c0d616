/*
 * Draws a photo scaled into a box of a QPainter, with an optional background, shadow, white mat,
 * veil and placeholder. Load reads the stored size first and then decodes the image at the size
 * ComputeLayout gives. DrawInBox computes the same layout again from the same box, margin and
 * size, so the decoded image matches the rectangle it is drawn into. The public functions catch
 * every exception and return a status. DrawPreviewCached keeps a rendered bitmap in the tools
 * object and renders it again only when the path or the paint box's size changes.
 */
#include "photos/PhotoDrawing.h"

#include "photos/DrawingPrimitives.h"
#include "photos/FormImageTools.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QColor kGrey(178, 178, 178);
// The same grey at alpha 128, for shadows and halos that let the background show through.
const QColor kGreyHalf(178, 178, 178, 128);

// Restores the painter on every way out.
class PainterState {
public:
    // The hints are set after save(), so the destructor's restore() also undoes them.
    explicit PainterState(QPainter &painter) : m_painter(painter) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    ~PainterState() { m_painter.restore(); }

private:
    QPainter &m_painter;
};

// A 1-pixel outline whose edges cover the rectangle's first and last pixel columns and rows
// (width + 1 pixels across), as the original library drew rectangles.
void OutlineRect(QPainter &canvas, const QRect &r) {
    canvas.save();
    canvas.setPen(QPen(kGrey, 1));
    canvas.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the 1-pixel pen on whole pixels, so the line is drawn sharp
    // rather than smeared over two pixels.
    canvas.drawRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width(), r.height()));
    canvas.restore();
}

struct Layout {
    int availW = 0, availH = 0;
    int cx = 0, cy = 0; // offset of the picture from the box's top-left corner
    long double scale = 0;
    int W = 0, H = 0; // the picture's size
};

// Fits the image inside the box less its margin on every side, keeping its aspect ratio. Example:
// box 200x100, margin 10, image 400x100 gives avail 180x80, sx 0.45 and sy 0.8. The scale is 0.45,
// the picture is 180x45, offY is trunc((80 - 45) / 2) = 17 and cy is 10 + 17 = 27.
Layout ComputeLayout(const QRect &box, int margin, const QSize &image, bool topAlign) {
    Layout l;
    const int boxW = box.width(), boxH = box.height();
    l.availW = boxW - 2 * margin;
    l.availH = boxH - 2 * margin;
    l.cx = (boxW - l.availW) / 2;
    l.cy = (boxH - l.availH) / 2;
    // The available area and offsets are still filled in here, with W and H left 0, because the
    // empty-box drawing uses them.
    if (image.isEmpty() || l.availW <= 0 || l.availH <= 0)
        return l;
    const long double w = image.width(), h = image.height();
    const long double sx = l.availW / w, sy = l.availH / h;
    int offX = 0, offY = 0;
    // The smaller ratio wins. Only a width-bound picture may be top-aligned; a height-bound one is
    // always centred horizontally.
    if (sy >= sx) {
        l.scale = sx;
        offY = topAlign ? 0 : photos::TruncToInt((l.availH - h * sx) * 0.5L);
    } else {
        l.scale = sy;
        offX = photos::TruncToInt((l.availW - w * sy) * 0.5L);
    }
    l.W = photos::TruncToInt(w * l.scale);
    l.H = photos::TruncToInt(h * l.scale);
    l.cx += offX;
    l.cy += offY;
    return l;
}

struct LoadedImage {
    QSize size;   // empty when the image cannot be read
    QImage image; // decoded at the picture's size; null when nothing is to be drawn
};

// Reads the image's size and decodes it at the size it will be drawn, so an unreadable body is
// found before anything is painted.
LoadedImage Load(const QString &path, const QRect &box, const PhotoBoxStyle &style) {
    LoadedImage loaded;
    loaded.size = photos::ReadPhotoSize(path);
    if (loaded.size.isEmpty())
        return loaded;
    const Layout l = ComputeLayout(box, style.margin, loaded.size, style.topAlign);
    // A picture that truncates to zero pixels is not decoded, but its size stays set. The caller
    // then draws the frame without an image.
    if (l.W > 0 && l.H > 0) {
        loaded.image = photos::LoadPhotoScaled(path, QSize(l.W, l.H));
        // A body that fails to decode clears the size, so the caller treats the file as unreadable
        // and may use the placeholder.
        if (loaded.image.isNull())
            loaded.size = QSize();
    }
    return loaded;
}

QString PlaceholderPath() {
    return platform::JoinPath(G().ProgramFolder, QStringLiteral("emptyfile.jpg"));
}

// The second value of each line is passed as its colour.
void DrawPlaceholderTexts(QPainter &canvas, const QRect &r, int mode, const QString &photoPath) {
    const QString face = QStringLiteral("Tahoma");
    std::vector<std::pair<QString, TColor>> lines;
    if (mode == PlaceholderNoFile) {
        lines = {{QString::fromUtf8("Podgląd"), 0}, {QStringLiteral("niedostępny"), 0}, {QStringLiteral("lub"), 0},
                 {QStringLiteral("brak pliku"), 0}};
    } else {
        // The suffix is capped at 100 characters, so an absurd extension cannot make the text
        // arbitrarily wide.
        QString ext = QFileInfo(photoPath).suffix().left(100);
        if (ext.isEmpty())
            ext = QStringLiteral("?");
        lines = {{QString::fromUtf8("Podgląd"), 0},
                 {QStringLiteral("niedostępny"), 0},
                 {QStringLiteral("Plik [") + ext + QStringLiteral("]"), 255}};
    }
    // 10 px lines 14 px apart; a smaller picture gets smaller lines, and nothing is drawn outside it.
    QFont font(ResolveFontFamily(face));
    int size = 10;
    // Tries 10 down to 5 pixels and stops at the first size whose lines fit with 2 pixels to spare
    // on each side. If none fits, the loop ends with size 4, which is used untested, and the clip
    // keeps it inside the picture.
    for (; size > 4; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const auto &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line.first));
        const int height = (size * 14 / 10) * static_cast<int>(lines.size());
        if (widest <= r.width() - 4 && height <= r.height() - 4)
            break;
    }
    // Line spacing is 1.4 times the size, truncated: 14 at size 10, 7 at size 5.
    const int step = size * 14 / 10;
    const int x = r.x() + r.width() / 2;
    const int y = r.y() + r.height() / 2;
    canvas.save();
    canvas.setClipRect(r, Qt::IntersectClip);
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        // Offsets from the centre: -21, -7, 7, 21 for four lines, -14, 0, 14 for three.
        const int offset = (2 * i - (n - 1)) * step / 2;
        DrawCaptionText(canvas, x, y + offset, 1.0, 1, 1, 0, lines[static_cast<size_t>(i)].second, size,
                        lines[static_cast<size_t>(i)].first, face);
    }
    canvas.restore();
}

int DrawInBox(QPainter &canvas, const QRect &box, const QString &photoPath, const QString &imagePath,
              const PhotoBoxStyle &style, int placeholderMode, bool withPlaceholder, PhotoBoxResult *result) {
    // Restores the painter on every return below, including the early ones.
    PainterState state(canvas);

    LoadedImage loaded = Load(imagePath, box, style);
    bool placeholder = false;
    // The placeholder is tried only when the photo itself is unreadable. It counts only if the
    // placeholder file loads too.
    if (loaded.size.isEmpty() && withPlaceholder &&
        (placeholderMode == PlaceholderNoFile || placeholderMode == PlaceholderUnreadable)) {
        loaded = Load(PlaceholderPath(), box, style);
        placeholder = !loaded.size.isEmpty();
    }
    if (result)
        result->imageSize = QRect(0, 0, loaded.size.width(), loaded.size.height());

    // The background is filled before the margin check, so even a box too small for a picture gets
    // it.
    if (style.background != -1)
        canvas.fillRect(box, ColorToQColor(style.background));

    const Layout l = ComputeLayout(box, style.margin, loaded.size, style.topAlign);
    // A box smaller than its margins: nothing, rather than a mirrored picture.
    if (l.availW <= 0 || l.availH <= 0)
        return 0;

    if (loaded.size.isEmpty()) {
        const QRect empty(box.x() + l.cx, box.y() + l.cy, l.availW, l.availH);
        // The empty box is a 4-pixel translucent halo, then a white area 3 pixels beyond the
        // available area, then the grey outline. It returns 0, and scale and offset are left
        // untouched.
        canvas.fillRect(empty.adjusted(-4, -4, 4, 4), kGreyHalf);
        const QRect mat = empty.adjusted(-3, -3, 3, 3);
        canvas.fillRect(mat, Qt::white);
        OutlineRect(canvas, mat);
        return 0;
    }

    if (result) {
        result->scale = static_cast<double>(l.scale);
        result->offset = QPoint(l.cx, l.cy);
    }
    const QRect r(box.x() + l.cx, box.y() + l.cy, l.W, l.H);
    // Painting order matters: shadow, mat, image, veil, then the placeholder texts, each over the
    // one before.
    if (style.shadow)
        canvas.fillRect(style.wholeImage ? r.translated(8, 8) : r.adjusted(-4, -4, 4, 4), kGreyHalf);
    if (style.frame) {
        const QRect mat = r.adjusted(-3, -3, 3, 3);
        canvas.fillRect(mat, Qt::white);
        OutlineRect(canvas, mat);
    }
    // The image can be null here when the picture truncated to zero pixels; the frame is still
    // drawn and 1 is returned.
    if (!loaded.image.isNull())
        canvas.drawImage(r.topLeft(), loaded.image);
    if (style.veil)
        canvas.fillRect(r, QColor(255, 255, 255, 178));
    if (placeholder)
        DrawPlaceholderTexts(canvas, r, placeholderMode, photoPath);
    return 1;
}

} // namespace

int DrawPhotoInRect(QPainter &canvas, const QRect &box, const QString &photoPath, const QString &imagePath,
                    const PhotoBoxStyle &style, int placeholderMode, PhotoBoxResult *result) {
    // Any failure while decoding or painting is reported as 0, as if nothing had been drawn.
    try {
        return DrawInBox(canvas, box, photoPath, imagePath, style, placeholderMode, true, result);
    } catch (...) {
        return 0;
    }
}

int DrawPhotoFitted(QPainter &canvas, const QRect &box, const QString &imagePath, const PhotoBoxStyle &style,
                    PhotoBoxResult *result) {
    try {
        return DrawInBox(canvas, box, QString(), imagePath, style, PlaceholderNone, false, result);
    } catch (...) {
        return 0;
    }
}

int DrawPhotoScaled(QPainter &canvas, double zoom, int x, int y, const QRect &background,
                    const QString &imagePath, TColor backgroundColor, QRect *outImageSize) {
    try {
        PainterState state(canvas);
        // The size is read even when zoom is unusable, so outImageSize is always filled.
        const QSize size = photos::ReadPhotoSize(imagePath);
        if (outImageSize)
            *outImageSize = QRect(0, 0, size.width(), size.height());
        if (backgroundColor != -1)
            canvas.fillRect(background, ColorToQColor(backgroundColor));
        // Also rejects a NaN zoom, since every comparison with NaN is false.
        if (size.isEmpty() || !(zoom > 0))
            return 1;
        // Example: a 1000x750 photo at zoom 2 is decoded at 500x375.
        const QSize drawn(photos::TruncToInt(size.width() / static_cast<long double>(zoom)),
                          photos::TruncToInt(size.height() / static_cast<long double>(zoom)));
        if (drawn.width() > 0 && drawn.height() > 0) {
            const QImage image = photos::LoadPhotoScaled(imagePath, drawn);
            if (!image.isNull())
                canvas.drawImage(QPoint(x, y), image);
        }
    } catch (...) {
    }
    // Returns 1 even after an exception or an unreadable file.
    return 1;
}

void DrawPreviewCached(TFormImageTools &tools, QPainter &paintBoxCanvas, const QSize &paintBoxSize,
                       int margin, const QString &imagePath, TColor background, bool topAlign) {
    if (paintBoxSize.isEmpty())
        return;
    // Rendered again for another path, and also when the paint box was resized since.
    if (tools.PreviewBitmap.isNull() || tools.PreviewPath != imagePath ||
        tools.PreviewBitmap.size() != paintBoxSize) {
        // A null image means the allocation failed; nothing is painted then, and the cache keeps
        // its old bitmap and path.
        QImage bitmap(paintBoxSize, QImage::Format_RGB32);
        if (bitmap.isNull())
            return;
        bitmap.fill(Qt::white);
        // The path is stored before drawing, so a photo that fails to load still counts as
        // rendered and is not retried on every paint.
        tools.PreviewPath = imagePath;
        PhotoBoxStyle style;
        style.margin = margin;
        style.background = background;
        style.topAlign = topAlign;
        style.frame = true;
        PhotoBoxResult result;
        {
            // The painter is scoped so it ends before the bitmap is moved into the cache.
            QPainter painter(&bitmap);
            DrawPhotoFitted(painter, bitmap.rect(), imagePath, style, &result);
        }
        tools.LastImageRect = result.imageSize;
        tools.PreviewBitmap = std::move(bitmap);
    }
    paintBoxCanvas.drawImage(QPoint(0, 0), tools.PreviewBitmap);
}
