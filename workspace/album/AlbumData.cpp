/*
 * Builds and keeps up photo entries. MakePhotoEntry fills every sub-text except the description
 * and the title-page flag from the file path and a new GUID. PhotoSizeText formats the file size,
 * and Renumber rewrites the ordinals after the order changes.
 */
#include "workspace/album/AlbumData.h"

#include "platform/CommonHelpers.h"

#include <QFileInfo>
#include <QLocale>

namespace album {

QString PhotoSizeText(const QString &path) {
    quint32 bytes = 0;
    // The size in KB is divided once more by 1024; for example, 2048 KB gives "2.00", or "2,00"
    // under a comma locale.
    const long double mb = FileSizeKB(path, bytes) / 1024.0L;
    return QLocale::system().toString(static_cast<double>(mb), 'f', 2);
}

PhotoEntry MakePhotoEntry(const QString &path, int ordinal) {
    PhotoEntry e;
    const QFileInfo fi(path);
    const QString title = FileNameWithoutExt(path);
    QString folder = fi.absolutePath();
    // Ensures that SubFolder always ends with '/', as AlbumData.h requires.
    if (!folder.endsWith('/'))
        folder += '/';
    e.SubItems[SubOrdinal] = QString::number(ordinal);
    e.SubItems[SubTitle] = title;
    e.SubItems[SubFileName] = fi.fileName();
    e.SubItems[SubFolder] = folder;
    e.SubItems[SubSize] = PhotoSizeText(path);
    e.SubItems[SubPath] = path;
    e.SubItems[SubTitleCopy] = title;
    e.SubItems[SubId] = NewGuidString();
    e.Item.Title = title;
    return e;
}

void Renumber(AlbumData &album) {
    // Ordinals are counted from 1, so row 0 gets "1".
    for (size_t i = 0; i < album.Photos.size(); ++i)
        album.Photos[i].SubItems[SubOrdinal] = QString::number(i + 1);
}

} // namespace album
