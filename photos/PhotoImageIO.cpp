#include "photos/PhotoImageIO.h"

#include "photos/JpegRows.h"
#include "platform/FileWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <mutex>

namespace photos {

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

void PrepareReader(QImageReader &reader) {
    EnsurePhotoAllocationLimit();
    reader.setAutoTransform(false);
    // Take the file's content over its extension: a PNG named .jpg still loads, as it did before.
    reader.setDecideFormatFromContent(true);
}

} // namespace

QSize ReadPhotoSize(const QString &path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    PrepareReader(reader);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return PhotoSizeAllowed(size) ? size : QSize();
}

QImage LoadPhotoScaled(const QString &path, const QSize &size) {
    if (path.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return {};
    QImageReader reader(path);
    PrepareReader(reader);
    const QSize stored = reader.size();
    if (!PhotoSizeAllowed(stored))
        return {};
    if (stored != size) {
        // The JPEG reader turns a scaled size into libjpeg's M/8 DCT scaling (the smallest
        // scale not below the target) and smooth-scales the rest; other formats are decoded
        // whole and smooth-scaled.
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

qint64 DecodingMemory(const QString &path, const QSize &size) {
    if (path.isEmpty())
        return 0;
    QImageReader reader(path);
    PrepareReader(reader);
    const QSize stored = reader.size();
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
    const QImage::Format format = reader.imageFormat();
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

QImage LoadPhotoFull(const QString &path, QByteArray *format) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    PrepareReader(reader);
    // The format is known only until the reader has read.
    if (format)
        *format = reader.format();
    if (!PhotoSizeAllowed(reader.size()))
        return {};
    return reader.read();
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

bool WriteImageFile(const QImage &image, const QString &path, const QByteArray &format, int quality) {
    if (image.isNull() || path.isEmpty())
        return false;
    // Encoded in memory first: an encoder never meets a failing disk half way (Qt's PNG writer
    // leaks its buffers then), and the disk's own reason is what the write reports.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image))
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
