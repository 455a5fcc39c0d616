#include "photos/PhotoImageIO.h"

#include "photos/JpegRows.h"
#include "photos/PhotoFileDevice.h"
#include "photos/WebpScaledDecode.h"
#include "platform/FileWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <mutex>

namespace photos {

namespace {

std::recursive_mutex &HugePictureLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

HugePictureGate::HugePictureGate(qint64 bitmapBytes) {
    if (bitmapBytes < kHugePictureBytes)
        return;
    HugePictureLock().lock();
    m_held = true;
}

HugePictureGate::~HugePictureGate() {
    if (m_held)
        HugePictureLock().unlock();
}

qint64 BitmapBytes(const QSize &size) {
    return size.isEmpty() ? 0 : qint64(size.width()) * size.height() * 4;
}

bool MakeOpaqueInPlace(QImage &photo) {
    switch (photo.format()) {
    case QImage::Format_RGB32:
        return true;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < photo.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(photo.constScanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                if (qAlpha(row[x]) != 255)
                    return false;
        }
        break;
    case QImage::Format_Indexed8:
        for (const QRgb colour : photo.colorTable())
            if (qAlpha(colour) != 255)
                return false;
        break;
    default:
        return false;
    }
    // The same depth converts in place; a palette's photo gets its 32-bit bitmap once.
    photo.convertTo(QImage::Format_RGB32);
    return photo.format() == QImage::Format_RGB32;
}

bool Enlarges(const QSize &stored, const QSize &size) {
    return size.width() > stored.width() || size.height() > stored.height();
}

bool PhotoSizeAllowed(const QSize &size) {
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= kMaxPhotoPixels;
}

void EnsurePhotoAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QImageReader::allocationLimit() < kPhotoAllocationLimitMB)
            QImageReader::setAllocationLimit(kPhotoAllocationLimitMB);
    });
}

namespace {

// Qt's reader over the photo's file as its decoder should see it (PhotoFileDevice: no PNG texts).
class PhotoReader {
public:
    explicit PhotoReader(const QString &path) : m_device(path) {
        EnsurePhotoAllocationLimit();
        if (m_device.open(QIODevice::ReadOnly))
            m_reader.setDevice(&m_device);
        m_reader.setAutoTransform(false);
        // The file's content decides, not its extension: a PNG named .jpg still loads.
        m_reader.setDecideFormatFromContent(true);
    }
    QImageReader *operator->() { return &m_reader; }

private:
    PhotoFileDevice m_device;
    QImageReader m_reader;
};

} // namespace

QSize ReadPhotoSize(const QString &path) {
    if (path.isEmpty())
        return {};
    PhotoReader reader(path);
    if (!reader->canRead())
        return {};
    const QSize size = reader->size();
    return PhotoSizeAllowed(size) ? size : QSize();
}

QImage LoadPhotoScaled(const QString &path, const QSize &size) {
    if (path.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return {};
    PhotoReader reader(path);
    const QSize stored = reader->size();
    if (!PhotoSizeAllowed(stored))
        return {};
    // What the reader decodes before it scales: a JPEG at its DCT scale, other photos whole.
    QSize decoded = stored;
    const bool jpeg = reader->format() == "jpeg";
    if (stored != size && (jpeg || !Enlarges(stored, size))) {
        // The JPEG reader turns a scaled size into libjpeg's M/8 DCT scaling (the smallest
        // scale not below the target) and smooth-scales the rest; other readers reduce as they
        // decode where they can. An enlarged photo of another format is decoded whole and
        // smooth-scaled below, as the picture strips scale it.
        reader->setScaledSize(size);
        if (jpeg) {
            const int scaleNum = DctScaleFor(stored, size);
            decoded = QSize((stored.width() * scaleNum + 7) / 8, (stored.height() * scaleNum + 7) / 8);
        }
    }
    const HugePictureGate gate(std::max(BitmapBytes(decoded), BitmapBytes(size)));
    if (reader->format() == "webp" && stored != size && !Enlarges(stored, size)) {
        // Qt's WebP reader cannot reduce as it decodes; libwebp can (an animation stays Qt's).
        QImage image = DecodeWebpScaled(path, size);
        if (!image.isNull())
            return image;
    }
    QImage image = reader->read();
    if (image.isNull())
        return {};
    if (image.size() != size) {
        // An opaque photo is scaled as RGB, as the picture strips scale it.
        MakeOpaqueInPlace(image);
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

qint64 DecodingMemory(const QString &path, const QSize &size) {
    if (path.isEmpty())
        return 0;
    PhotoReader reader(path);
    const QSize stored = reader->size();
    if (!PhotoSizeAllowed(stored))
        return 0;
    const qint64 scaled = qint64(size.width()) * size.height() * 4;
    if (LooksLikeJpeg(path)) {
        // Qt's reader decodes at a DCT scale, so the bitmap is of that size; the decoder holds
        // its rows and, for a multi-scan photo, the whole coefficient image.
        JpegRowReader jpeg;
        if (jpeg.Open(path)) {
            const int scaleNum = DctScaleFor(stored, size);
            const QSize decoded = jpeg.OutputSize(scaleNum);
            const qint64 depth = jpeg.RowFormat() == QImage::Format_Grayscale8 ? 1 : 4;
            return jpeg.DecoderMemory(scaleNum) + qint64(decoded.width()) * decoded.height() * depth +
                   (decoded == size ? 0 : scaled);
        }
    }
    const QImage::Format format = reader->imageFormat();
    const qint64 depth =
        format == QImage::Format_Invalid ? 8 : std::max(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
    return qint64(stored.width()) * stored.height() * depth + scaled;
}

qint64 EncodedPictureEstimate(const QString &path, const QSize &stored, const QSize &picture) {
    const qint64 pixels = qint64(picture.width()) * picture.height();
    const qint64 storedPixels = std::max<qint64>(1, qint64(stored.width()) * stored.height());
    const double bytesPerPixel = double(QFileInfo(path).size()) / double(storedPixels);
    return std::min<qint64>(pixels / 2, qint64(double(pixels) * bytesPerPixel * 1.5)) + 64 * 1024;
}

bool PhotoPixelsIntact(const QString &path) {
    // Qt's PNG, GIF and other readers fail on data cut short; only libjpeg carries on past it.
    return !LooksLikeJpeg(path) || JpegPixelsIntact(path);
}

QImage LoadPhotoFull(const QString &path, QByteArray *format) {
    if (path.isEmpty())
        return {};
    PhotoReader reader(path);
    // The format is known only until the reader has read.
    if (format)
        *format = reader->format();
    const QSize stored = reader->size();
    if (!PhotoSizeAllowed(stored))
        return {};
    const HugePictureGate gate(BitmapBytes(stored));
    return reader->read();
}

QByteArray WritableFormatForSuffix(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    QByteArray format = suffix.toLatin1();
    if (format == "jpg" || format == "jpe" || format == "jfif")
        format = "jpeg";
    else if (format == "tif")
        format = "tiff";
    return QImageWriter::supportedImageFormats().contains(format) ? format : QByteArray();
}

QByteArray EncodeImage(const QImage &image, const QByteArray &format, int quality, int compression) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image))
        return {};
    return bytes;
}

bool WriteImageFile(const QImage &image, const QString &path, const QByteArray &format, int quality) {
    if (image.isNull() || path.isEmpty())
        return false;
    // Encoded in memory first: an encoder never meets a failing disk half way (Qt's PNG writer
    // leaks its buffers then), and the disk's own reason is what the write reports.
    const QByteArray bytes = EncodeImage(image, format, quality);
    if (bytes.isEmpty())
        return false;
    platform::WriteFileAtomically(path, bytes);
    return true;
}

bool SaveImageAtomically(const QImage &image, const QString &path, const QByteArray &format, int quality) {
    try {
        return WriteImageFile(image, path, format, quality);
    } catch (const platform::FileWriteError &) {
        return false;
    }
}

} // namespace photos
