#include "photos/PhotoRotation.h"

#include "photos/PhotoImageIO.h"
#include "platform/CommonHelpers.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>

namespace {

// A quarter turn also swaps the horizontal and vertical resolution (a 300 x 600 dpi scan turns
// into a 600 x 300 dpi picture); QImage::transformed keeps them as they were.
QImage QuarterTurn(const QImage &image, int degrees) {
    QImage turned = image.transformed(QTransform().rotate(degrees));
    turned.setDotsPerMeterX(image.dotsPerMeterY());
    turned.setDotsPerMeterY(image.dotsPerMeterX());
    return turned;
}

QImage ApplyOperation(const QImage &image, int operation) {
    switch (operation) {
    case 1:
        return QuarterTurn(image, 90);
    case 2:
        return QuarterTurn(image, 270);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(true, false);
    case 5:
        return image.mirrored(false, true);
    default:
        return image;
    }
}

bool ReadsBackAs(const QString &path, const QSize &expected) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.canRead() && reader.size() == expected;
}

// Copies the file's bytes over the target through a temporary file and a rename.
bool ReplaceFileContents(const QString &sourcePath, const QString &targetPath) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            target.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

} // namespace

bool RotateFlipPhotoFile(const QString &sourcePath, int operation, const QString &targetPath) {
    try {
        if (targetPath.isEmpty() ||
            QFileInfo(sourcePath).absoluteFilePath() == QFileInfo(targetPath).absoluteFilePath())
            return false;
        QByteArray sourceFormat;
        const QImage source = photos::LoadPhotoFull(sourcePath, &sourceFormat);
        if (source.isNull() || source.width() == 0 || source.height() == 0)
            return false;
        QByteArray format = photos::WritableFormatForSuffix(targetPath);
        if (format.isEmpty() && QFileInfo(targetPath).suffix().isEmpty() &&
            QImageWriter::supportedImageFormats().contains(sourceFormat))
            format = sourceFormat;
        // Never JPEG data under another extension: an unknown or read-only format fails.
        if (format.isEmpty())
            return false;
        const QImage result = ApplyOperation(source, operation);
        if (result.isNull())
            return false;
        if (!photos::SaveImageAtomically(result, targetPath, format))
            return false;
        return ReadsBackAs(targetPath, result.size());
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

PhotoRotationResult RotateFlipPhotoWithBackup(const QString &photoPath, int operation,
                                              const QString &tempFolder) {
    const QString backup = PhotoBackupPath(photoPath);
    if (!QFileInfo::exists(backup))
        QFile::copy(photoPath, backup);
    if (!QFileInfo::exists(backup))
        return PhotoRotationResult::NoBackup;

    const QString suffix = QFileInfo(photoPath).suffix();
    const QString temp =
        platform::JoinPath(tempFolder, NewGuidString() + (suffix.isEmpty() ? QString() : "." + suffix));
    PhotoRotationResult result = PhotoRotationResult::Done;
    if (!RotateFlipPhotoFile(photoPath, operation, temp))
        result = PhotoRotationResult::NotModified;
    else if (!ReplaceFileContents(temp, photoPath))
        result = PhotoRotationResult::NotCopiedBack;
    QFile::remove(temp);
    return result;
}
