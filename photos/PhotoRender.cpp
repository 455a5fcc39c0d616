#include "photos/PhotoRender.h"

#include "pdf/images/WrittenJpeg.h"
#include "photos/JpegRows.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "photos/PicturePainting.h"
#include "photos/PictureStrips.h"
#include "photos/RenderAhead.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cstdio>

namespace {

constexpr int kScratchQuality = 90;

photos::RenderedPicture Compose(const QString &photoPath, const QSize &source, const QSize &pictureSize,
                                bool frame, const photos::PhotoCaption *caption) {
    photos::RenderedPicture result;
    result.source = source;
    if (pictureSize.isEmpty())
        return result;
    // Output takes a photo only whole: one whose data is cut short or corrupt is unreadable,
    // exactly as the strips find it.
    if (!photos::PhotoPixelsIntact(photoPath))
        return result;
    // The photo first: the picture's bitmap is not held while a large photo is decoded.
    const QRect box = photos::PhotoBox(pictureSize, frame);
    QImage photo = photos::LoadPhotoScaled(photoPath, box.size());
    if (photo.isNull())
        return result;
    const bool bare = !frame && (!caption || (caption->title.isEmpty() && caption->stamp.isEmpty()));
    if (bare && box.size() == pictureSize && photos::MakePictureOfOpaquePhoto(photo)) {
        // An opaque photo over the whole picture is the picture, pixel for pixel: no second
        // bitmap of its size (the title page's picture of a huge photo is as large as the photo).
        result.picture = std::move(photo);
        return result;
    }
    QImage bitmap = photos::NewPictureBitmap(pictureSize);
    if (bitmap.isNull())
        return result;
    {
        QPainter painter(&bitmap);
        photos::PaintFrameAndPhoto(painter, pictureSize, frame, box, photo, box.topLeft());
        if (caption)
            photos::PaintCaption(painter, &bitmap, pictureSize, frame, *caption);
    }
    result.picture = std::move(bitmap);
    return result;
}

// A photo other than a JPEG enlarged (the title page's picture is the photo plus 10 pixels each
// way): decoded whole, once, and made into the picture in bands, so that a huge photo is not held
// beside a whole picture as large as itself. The bytes of the whole-bitmap road.
photos::StripResult EncodeEnlargedInStrips(const QString &photoPath, const QSize &source,
                                           const QSize &pictureSize, bool frame,
                                           const photos::PhotoCaption *caption, QByteArray &jpeg) {
    const QSize box = photos::PhotoBox(pictureSize, frame).size();
    if (photos::LooksLikeJpeg(photoPath) || !photos::Enlarges(source, box))
        return photos::StripResult::Unsupported;
    const photos::HugePictureGate gate(photos::BitmapBytes(source));
    QImage photo = photos::LoadPhotoFull(photoPath);
    if (photo.isNull())
        return photos::StripResult::Failed;
    if (!photos::MakePictureOfOpaquePhoto(photo))
        return photos::StripResult::Unsupported;
    return photos::EncodeDecodedInStrips(photo, pictureSize, frame, caption, jpeg);
}

photos::EncodedPicture Encode(const QString &photoPath, const QSize &source, const QSize &pictureSize,
                              bool frame, const photos::PhotoCaption *caption, photos::RenderPath path) {
    photos::EncodedPicture result;
    result.source = source;
    if (pictureSize.isEmpty())
        return result;
    if (path == photos::RenderPath::Strips) {
        photos::StripResult strips =
            photos::EncodePictureInStrips(photoPath, pictureSize, frame, caption, result.jpeg);
        if (strips == photos::StripResult::Unsupported)
            strips = EncodeEnlargedInStrips(photoPath, source, pictureSize, frame, caption, result.jpeg);
        switch (strips) {
        case photos::StripResult::Done:
            result.size = pictureSize;
            result.inStrips = true;
            return result;
        case photos::StripResult::Failed:
            result.jpeg.clear();
            return result;
        case photos::StripResult::Unsupported:
            break;
        }
    }
    const photos::RenderedPicture whole = Compose(photoPath, source, pictureSize, frame, caption);
    if (whole.picture.isNull())
        return result;
    result.jpeg = photos::EncodeScratchJpeg(whole.picture);
    if (!result.jpeg.isEmpty())
        result.size = whole.picture.size();
    return result;
}

// Replaces the scratch file through a temporary file and a rename, so a failed write leaves the
// previous one whole. Not flushed to the disk: the file is read back at once and never kept.
QString SaveScratchBytes(const QByteArray &jpeg) {
    const QString path = ScratchFilePath();
    if (path.isEmpty() || jpeg.isEmpty())
        return {};
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(jpeg) != jpeg.size() || !file.flush())
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return {};
    file.setAutoRemove(false);
    // The document the picture goes into takes these bytes instead of reading the file back.
    pdf::RememberWrittenJpeg(path, jpeg);
    return path;
}

// Hands a picture to the caller: the out sizes get the photo's size once it is read, then the
// picture's; the scratch file gets the picture.
QString ToScratch(const photos::EncodedPicture &picture, double &outWidth, double &outHeight) {
    if (picture.source.isEmpty())
        return {};
    outWidth = picture.source.width();
    outHeight = picture.source.height();
    if (picture.jpeg.isEmpty())
        return {};
    outWidth = picture.size.width();
    outHeight = picture.size.height();
    return SaveScratchBytes(picture.jpeg);
}

// A picture made ahead on a worker thread for this request, if one is.
std::optional<photos::EncodedPicture> TakeAhead(const photos::RenderRequest &request) {
    if (!platform::ProgramObject<photos::RenderAhead>::IsInstalled())
        return std::nullopt;
    return platform::ProgramObject<photos::RenderAhead>::Get().Take(request);
}

template <class EncodeFn> QString RenderToScratch(double &outWidth, double &outHeight, EncodeFn encode) {
    try {
        return ToScratch(encode(), outWidth, outHeight);
    } catch (...) {
        return {};
    }
}

} // namespace

QString ScratchFilePath() {
    const QString folder = G().SettingsFolder;
    return folder.isEmpty() ? QString() : platform::JoinPath(folder, QStringLiteral("tempfile.jpg"));
}

namespace photos {

qint64 PictureMemory(const QString &photoPath, const QSize &pictureSize, bool frame) {
    if (pictureSize.isEmpty())
        return 0;
    if (const qint64 strips = StripsMemory(photoPath, pictureSize, frame))
        return strips;
    const QSize stored = ReadPhotoSize(photoPath);
    if (!LooksLikeJpeg(photoPath) && Enlarges(stored, PhotoBox(pictureSize, frame).size())) {
        // Made in bands from the photo decoded whole (EncodeEnlargedInStrips): the decoded photo,
        // its 32-bit copy when it decodes to fewer bytes a pixel, the bands and the encoded file.
        const qint64 decoded = DecodingMemory(photoPath, QSize(1, 1));
        const qint64 bands = qint64(pictureSize.width()) * 4 * 256 * 2;
        return decoded + (decoded < BitmapBytes(stored) ? BitmapBytes(stored) : 0) + bands +
               EncodedPictureEstimate(photoPath, stored, pictureSize);
    }
    // The picture bitmap, its RGB copy for the encoder, and the encoded file.
    const qint64 pixels = qint64(pictureSize.width()) * pictureSize.height();
    return DecodingMemory(photoPath, PhotoBox(pictureSize, frame).size()) + pixels * 8 + pixels / 2;
}

QByteArray EncodeScratchJpeg(const QImage &picture) {
    if (picture.isNull())
        return {};
    // Three components always: a grey or transparent picture is flattened to RGB first.
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kScratchQuality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(rgb))
        return {};
    return jpeg;
}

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

EncodedPicture EncodeCaptionedPicture(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                                      const PhotoCaption &caption, RenderPath path) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Encode(photoPath, source, FitPhotoToLimits(source, maxWidth, maxHeight), frame, &caption, path);
}

EncodedPicture EncodePictureToWidth(const QString &photoPath, int targetWidth, bool frame, RenderPath path) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Encode(photoPath, source, FitPhotoToWidth(source, targetWidth), frame, nullptr, path);
}

EncodedPicture EncodePictureToHeight(const QString &photoPath, int targetHeight, bool frame,
                                     RenderPath path) {
    const QSize source = ReadPhotoSize(photoPath);
    if (source.isEmpty())
        return {};
    return Encode(photoPath, source, FitPhotoToHeight(source, targetHeight), frame, nullptr, path);
}

} // namespace photos

QString RenderPhotoWithCaption(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                               double &outWidth, double &outHeight, const QString &title, int titleAlignment,
                               bool titleOnTop, TColor bandColor, const PhotoTextStyle &font,
                               const QString &stamp) {
    const photos::PhotoCaption caption{title, titleAlignment, titleOnTop, bandColor, font, stamp};
    return RenderToScratch(outWidth, outHeight, [&] {
        const photos::RenderRequest request{photoPath, maxWidth, maxHeight, frame, caption};
        if (auto ahead = TakeAhead(request))
            return std::move(*ahead);
        return photos::EncodeCaptionedPicture(photoPath, maxWidth, maxHeight, frame, caption);
    });
}

QString RenderPhotoToWidth(const QString &photoPath, int targetWidth, bool frame, double &outWidth,
                           double &outHeight) {
    return RenderToScratch(outWidth, outHeight, [&] {
        if (auto ahead = TakeAhead(photos::RenderRequest::ToWidth(photoPath, targetWidth, frame)))
            return std::move(*ahead);
        return photos::EncodePictureToWidth(photoPath, targetWidth, frame);
    });
}

QString RenderPhotoToHeight(const QString &photoPath, int targetHeight, bool frame, double &outWidth,
                            double &outHeight) {
    return RenderToScratch(outWidth, outHeight,
                           [&] { return photos::EncodePictureToHeight(photoPath, targetHeight, frame); });
}
