#include "photos/PhotoRotation.h"

#include "photos/JpegMarkers.h"
#include "photos/JpegTransform.h"
#include "photos/PhotoImageIO.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QtEndian>

#include <webp/decode.h>

namespace {

// A quarter turn also swaps the horizontal and vertical resolution (a 300 x 600 dpi scan turns
// into a 600 x 300 dpi picture); QImage::transformed keeps them as they were, and drops the
// colour profile.
QImage QuarterTurn(const QImage &image, int degrees) {
    QImage turned = image.transformed(QTransform().rotate(degrees));
    turned.setColorSpace(image.colorSpace());
    turned.setDotsPerMeterX(image.dotsPerMeterY());
    turned.setDotsPerMeterY(image.dotsPerMeterX());
    return turned;
}

// Mirroring works in place on the picture it is given.
QImage ApplyOperation(QImage image, int operation) {
    switch (operation) {
    case 1:
        return QuarterTurn(image, 90);
    case 2:
        return QuarterTurn(image, 270);
    case 3:
        return std::move(image).mirrored(true, true);
    case 4:
        return std::move(image).mirrored(true, false);
    case 5:
        return std::move(image).mirrored(false, true);
    default:
        return image;
    }
}

bool IsQuarterTurn(int operation) {
    return operation == 1 || operation == 2;
}

// An uncompressed BMP whose pixel rows the file does not hold in full (a truncated file, or a
// header claiming a huge picture): Qt's reader would hand back the missing rows blank.
bool BmpShorterThanItsHeader(const QByteArray &head, qint64 fileSize) {
    if (head.size() < 30 || !head.startsWith("BM"))
        return false;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const quint32 dataOffset = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(b + 18);
        height = qFromLittleEndian<quint16>(b + 20);
        bits = qFromLittleEndian<quint16>(b + 24);
    } else if (infoSize >= 40 && head.size() >= 34) {
        width = qFromLittleEndian<qint32>(b + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(b + 22)));
        bits = qFromLittleEndian<quint16>(b + 28);
        compression = qFromLittleEndian<quint32>(b + 30);
    } else {
        return false;
    }
    // Run-length data has no size to check here; the other kinds store every row whole.
    if (compression != 0 && compression != 3 && compression != 6)
        return false;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return qint64(dataOffset) + rowBytes * height > fileSize;
}

enum class Decoded { Ok, Unreadable, Damaged, SeveralPages };

// Whether the picture may be turned, from its header: one page, stored whole.
Decoded CheckWhole(const QString &path, const QByteArray &head) {
    QImageReader reader(path);
    if (!reader.canRead())
        return Decoded::Unreadable;
    if (reader.imageCount() > 1 || reader.supportsAnimation())
        return Decoded::SeveralPages;
    if (BmpShorterThanItsHeader(head, QFileInfo(path).size()))
        return Decoded::Damaged;
    return Decoded::Ok;
}

// A WebP in the lossless coding (VP8L, alone or in an extended file), as its image chunk says.
bool IsLosslessWebp(const QByteArray &bytes) {
    WebPBitstreamFeatures features;
    return WebPGetFeatures(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                           &features) == VP8_STATUS_OK &&
           features.format == 2; // 1 lossy, 2 lossless, 0 mixed (an animation)
}

// The turned picture in `format`: JPEG at quality 95, WebP lossless when the source was, TIFF with
// LZW; empty when the format cannot encode it.
QByteArray Encode(const QImage &image, const QByteArray &format, bool sourceLossless) {
    if (format == "jpeg")
        return photos::EncodeImage(image, format, 95);
    if (format == "webp")
        return photos::EncodeImage(image, format, sourceLossless ? 100 : 95); // 100 is the lossless coding
    if (format == "tiff")
        return photos::EncodeImage(image, format, -1, 1); // LZW: lossless
    return photos::EncodeImage(image, format);
}

struct Turned {
    Decoded status = Decoded::Unreadable;
    QByteArray bytes;
};

// The turned picture's file bytes in `format`.
Turned TurnPicture(const QString &sourcePath, int operation, const QByteArray &format) {
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.peek(64);
    const QByteArray sourceFormat = QImageReader(sourcePath).format();
    const Decoded whole = CheckWhole(sourcePath, head);
    if (whole != Decoded::Ok)
        return {whole, {}};

    const QSize stored = photos::ReadPhotoSize(sourcePath);
    QByteArray original;
    if (sourceFormat == "jpeg" || sourceFormat == "webp") {
        if (stored.isEmpty())
            return {};
        original = file.readAll();
    }
    // A JPEG is checked whole by the transform, also when it becomes another format. Into a JPEG
    // it is turned losslessly where its edge blocks allow, else decoded and encoded anew by
    // TurboJPEG in its own coding; either way the original's markers then say what it has become.
    if (sourceFormat == "jpeg") {
        QByteArray out;
        photos::JpegTransformResult result =
            photos::TransformJpegLosslessly(original, format == "jpeg" ? operation : 0, &out);
        if (result == photos::JpegTransformResult::NotPerfect) {
            // A huge picture is decoded, turned and encoded while no other huge one is in memory.
            const photos::HugePictureGate gate(photos::BitmapBytes(stored));
            result = photos::TurnJpegAnew(original, operation, 95, &out);
        }
        switch (result) {
        case photos::JpegTransformResult::Done:
            if (format != "jpeg")
                break;
            out = photos::WithMarkersOf(original, out);
            photos::AdjustMarkersAfterTurn(out, IsQuarterTurn(operation));
            return {Decoded::Ok, out};
        case photos::JpegTransformResult::Damaged:
            return {Decoded::Damaged, {}};
        case photos::JpegTransformResult::NotPerfect:
        case photos::JpegTransformResult::NotEncoded:
            return {};
        }
    }

    // A huge picture is decoded, turned and encoded while no other huge one is in memory.
    const photos::HugePictureGate gate(photos::BitmapBytes(stored));
    QImage source = photos::LoadPhotoFull(sourcePath);
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return {Decoded::Damaged, {}};
    const QImage result = ApplyOperation(std::move(source), operation);
    if (result.isNull())
        return {};
    QByteArray bytes = Encode(result, format, IsLosslessWebp(original));
    if (bytes.isEmpty())
        return {};
    return {Decoded::Ok, bytes};
}

// The format the target is written in: its extension's, else (no extension) the source's own.
QByteArray TargetFormat(const QString &sourcePath, const QString &targetPath) {
    QByteArray format = photos::WritableFormatForSuffix(targetPath);
    if (format.isEmpty() && QFileInfo(targetPath).suffix().isEmpty()) {
        const QByteArray own = QImageReader(sourcePath).format();
        if (QImageWriter::supportedImageFormats().contains(own))
            format = own;
    }
    return format;
}

PhotoRotationResult ResultOf(Decoded status) {
    switch (status) {
    case Decoded::Damaged:
        return PhotoRotationResult::Damaged;
    case Decoded::SeveralPages:
        return PhotoRotationResult::SeveralPages;
    default:
        return PhotoRotationResult::NotModified;
    }
}

} // namespace

bool RotateFlipPhotoFile(const QString &sourcePath, int operation, const QString &targetPath) {
    try {
        if (targetPath.isEmpty() ||
            QFileInfo(sourcePath).absoluteFilePath() == QFileInfo(targetPath).absoluteFilePath())
            return false;
        // Never JPEG data under another extension: an unknown or read-only format fails.
        const QByteArray format = TargetFormat(sourcePath, targetPath);
        if (format.isEmpty())
            return false;
        const Turned turned = TurnPicture(sourcePath, operation, format);
        if (turned.status != Decoded::Ok)
            return false;
        platform::WriteFileAtomically(targetPath, turned.bytes);
        return true;
    } catch (...) {
        return false;
    }
}

QString PhotoBackupPath(const QString &photoPath) {
    const QFileInfo info(photoPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const QString backupName = dot < 0 ? name + QStringLiteral("_oryginal")
                                       : name.left(dot) + QStringLiteral("_oryginal") + name.mid(dot);
    return platform::JoinPath(info.path(), backupName);
}

PhotoRotationResult RotateFlipPhotoWithBackup(const QString &photoPath, int operation, int *errorNumber) {
    const auto failed = [errorNumber](PhotoRotationResult result, int code) {
        if (errorNumber)
            *errorNumber = code;
        return result;
    };
    const QFileInfo info(photoPath);
    if (!info.exists())
        return PhotoRotationResult::Missing;
    if (!info.isFile())
        return PhotoRotationResult::NotAPicture;

    // The photo's own format, whatever its extension says. A file that cannot be opened is not
    // judged by its content.
    const QByteArray format = QImageReader(photoPath).format();
    if (format.isEmpty()) {
        QFile file(photoPath);
        if (!file.open(QIODevice::ReadOnly))
            return PhotoRotationResult::NotModified;
        return file.size() == 0 ? PhotoRotationResult::Empty : PhotoRotationResult::NotAPicture;
    }
    if (!QImageWriter::supportedImageFormats().contains(format))
        return PhotoRotationResult::FormatNotWritable;
    Turned turned;
    try {
        turned = TurnPicture(photoPath, operation, format);
    } catch (...) {
        return PhotoRotationResult::NotModified;
    }
    if (turned.status != Decoded::Ok)
        return ResultOf(turned.status);

    // Only a turn that is going to be written gets a backup; one made for a turn that then
    // cannot be written goes again.
    const QString backup = PhotoBackupPath(photoPath);
    bool backupMade = false;
    if (!QFileInfo::exists(backup)) {
        try {
            platform::CopyFileAtomically(photoPath, backup);
            backupMade = true;
        } catch (const platform::FileWriteError &e) {
            return failed(PhotoRotationResult::NoBackup, e.ErrorNumber());
        }
    }
    try {
        platform::WriteFileAtomically(photoPath, turned.bytes);
    } catch (const platform::FileWriteError &e) {
        if (backupMade)
            QFile::remove(backup);
        return failed(PhotoRotationResult::NotCopiedBack, e.ErrorNumber());
    }
    return PhotoRotationResult::Done;
}
