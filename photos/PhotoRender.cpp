#include "photos/PhotoRender.h"

#include "photos/DrawingPrimitives.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "photos/RenderAhead.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kScratchQuality = 90;
constexpr int kDotsPerMeter96Dpi = 3780;

QImage NewWhiteBitmap(const QSize &size) {
    QImage bitmap(size, QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::white);
    bitmap.setDotsPerMeterX(kDotsPerMeter96Dpi);
    bitmap.setDotsPerMeterY(kDotsPerMeter96Dpi);
    return bitmap;
}

// Paints the photo over the whole bitmap, or inside the grey edge and white mat of the frame.
// False when the photo cannot be decoded. A picture smaller than the frame's margins keeps only
// the frame: a negative box would mirror the photo.
bool PaintPhoto(QImage &bitmap, const QString &photoPath, bool frame) {
    const QRect target = frame ? QRect(5, 5, bitmap.width() - 10, bitmap.height() - 10) : bitmap.rect();
    QImage photo;
    if (target.width() > 0 && target.height() > 0) {
        photo = photos::LoadPhotoScaled(photoPath, target.size());
        if (photo.isNull())
            return false;
    }
    QPainter painter(&bitmap);
    if (frame) {
        painter.fillRect(bitmap.rect(), QColor(178, 178, 178, 128));
        const QRect mat(2, 2, bitmap.width() - 4, bitmap.height() - 4);
        if (mat.width() > 0 && mat.height() > 0)
            painter.fillRect(mat, Qt::white);
    }
    if (!photo.isNull())
        painter.drawImage(target.topLeft(), photo);
    return true;
}

void PaintCaption(QImage &bitmap, bool frame, const photos::PhotoCaption &caption) {
    if (caption.title.isEmpty() && caption.stamp.isEmpty())
        return;
    const int W = bitmap.width(), H = bitmap.height();
    const int inset = frame ? 8 : 3;
    const int left = inset, right = W - inset;
    const PhotoTextStyle &style = caption.font;
    const QFont stampFont = CanvasFont(style.fontName, 8, style.bold, style.italic);
    const CanvasTextCell stampCell = CanvasTextMetrics(style.fontName, 8, style.bold, style.italic);

    QPainter painter(&bitmap);
    painter.setPen(ColorToQColor(style.fontColor));
    // Text cells are placed by their top-left corner.
    auto writeText = [&](const QFont &font, const CanvasTextCell &cell, int x, int y, const QString &text) {
        painter.setFont(font);
        painter.drawText(x, y + cell.ascent, text);
    };

    if (!caption.title.isEmpty()) {
        const QFont font = CanvasFont(style);
        const CanvasTextCell cell = CanvasTextMetrics(style);
        const int m = caption.stamp.isEmpty() ? 5 : 10;
        const int th = cell.height;
        const int tw = QFontMetrics(font, &bitmap).horizontalAdvance(caption.title);
        int top, bottom;
        if (caption.titleOnTop) {
            top = inset;
            bottom = 2 * m + inset + th;
        } else {
            bottom = H - inset;
            top = H - (2 * m + inset + th);
        }
        DrawRoundRect(painter, left, top, right, bottom, caption.bandColor, 128);
        // Centred and right-aligned titles are measured from the bitmap's edge, not the band's.
        const int bandWidth = W - 2 * inset;
        int x = left + 10;
        if (caption.titleAlignment == 1)
            x = bandWidth / 2 - tw / 2;
        else if (caption.titleAlignment == 2)
            x = bandWidth - tw;
        writeText(font, cell, x, top + 5, caption.title);
        if (!caption.stamp.isEmpty())
            writeText(stampFont, stampCell, left + 10, bottom - stampCell.height - 2, caption.stamp);
        return;
    }

    const int th = stampCell.height;
    const int bottom = H - inset;
    const int top = H - (8 + inset + th);
    DrawRoundRect(painter, left, top, right, bottom, caption.bandColor, 128);
    writeText(stampFont, stampCell, left + 10, top + 4, caption.stamp);
}

photos::RenderedPicture Compose(const QString &photoPath, const QSize &source, const QSize &pictureSize,
                                bool frame, const photos::PhotoCaption *caption) {
    photos::RenderedPicture result;
    result.source = source;
    if (pictureSize.isEmpty())
        return result;
    QImage bitmap = NewWhiteBitmap(pictureSize);
    if (bitmap.isNull() || !PaintPhoto(bitmap, photoPath, frame))
        return result;
    if (caption)
        PaintCaption(bitmap, frame, *caption);
    result.picture = std::move(bitmap);
    return result;
}

// Runs one render: the out sizes get the photo's size once it is read, then the picture's.
template <class ComposeFn>
QString RenderToScratch(const QString &photoPath, double &outWidth, double &outHeight, ComposeFn compose) {
    try {
        const QSize source = photos::ReadPhotoSize(photoPath);
        if (source.isEmpty())
            return {};
        outWidth = source.width();
        outHeight = source.height();
        photos::RenderedPicture rendered = compose(source);
        if (rendered.picture.isNull())
            return {};
        outWidth = rendered.picture.width();
        outHeight = rendered.picture.height();
        return SaveScratchJpeg(rendered.picture);
    } catch (...) {
        return {};
    }
}

} // namespace

QString ScratchFilePath() {
    const QString folder = G().SettingsFolder;
    return folder.isEmpty() ? QString() : platform::JoinPath(folder, QStringLiteral("tempfile.jpg"));
}

QString SaveScratchJpeg(const QImage &picture) {
    const QString path = ScratchFilePath();
    if (path.isEmpty() || picture.isNull())
        return {};
    // Three components always: a grey or transparent picture is flattened to RGB first.
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    return photos::SaveImageAtomically(rgb, path, "jpeg", kScratchQuality) ? path : QString();
}

namespace photos {

RenderedPicture ComposeCaptionedPicture(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                                        const PhotoCaption &caption) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Compose(photoPath, source, FitPhotoToLimits(source, maxWidth, maxHeight), frame, &caption);
}

RenderedPicture ComposePictureToWidth(const QString &photoPath, int targetWidth, bool frame) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Compose(photoPath, source, FitPhotoToWidth(source, targetWidth), frame, nullptr);
}

RenderedPicture ComposePictureToHeight(const QString &photoPath, int targetHeight, bool frame) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Compose(photoPath, source, FitPhotoToHeight(source, targetHeight), frame, nullptr);
}

} // namespace photos

QString RenderPhotoWithCaption(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                               double &outWidth, double &outHeight, const QString &title, int titleAlignment,
                               bool titleOnTop, TColor bandColor, const PhotoTextStyle &font,
                               const QString &stamp) {
    const photos::PhotoCaption caption{title, titleAlignment, titleOnTop, bandColor, font, stamp};
    if (platform::ProgramObject<photos::RenderAhead>::IsInstalled()) {
        const photos::RenderRequest request{photoPath, maxWidth, maxHeight, frame, caption};
        if (auto ahead = platform::ProgramObject<photos::RenderAhead>::Get().Take(request)) {
            if (ahead->source.isEmpty())
                return {};
            outWidth = ahead->source.width();
            outHeight = ahead->source.height();
            if (ahead->picture.isNull())
                return {};
            outWidth = ahead->picture.width();
            outHeight = ahead->picture.height();
            return SaveScratchJpeg(ahead->picture);
        }
    }
    return RenderToScratch(photoPath, outWidth, outHeight, [&](const QSize &source) {
        return Compose(photoPath, source, photos::FitPhotoToLimits(source, maxWidth, maxHeight), frame,
                       &caption);
    });
}

QString RenderPhotoToWidth(const QString &photoPath, int targetWidth, bool frame, double &outWidth,
                           double &outHeight) {
    return RenderToScratch(photoPath, outWidth, outHeight, [&](const QSize &source) {
        return Compose(photoPath, source, photos::FitPhotoToWidth(source, targetWidth), frame, nullptr);
    });
}

QString RenderPhotoToHeight(const QString &photoPath, int targetHeight, bool frame, double &outWidth,
                            double &outHeight) {
    return RenderToScratch(photoPath, outWidth, outHeight, [&](const QSize &source) {
        return Compose(photoPath, source, photos::FitPhotoToHeight(source, targetHeight), frame, nullptr);
    });
}
