#pragma once
// What the export dialog reads from the album: the parallel lists of paths, titles and
// descriptions, and the title-page photos, all in album order.
#include "workspace/album/AlbumData.h"

#include <QStringList>

namespace photolist {

struct PhotoExportLists {
    QStringList PhotoFiles;        // each photo's full path
    QStringList PhotoTitles;       // its record's title (parallel to PhotoFiles)
    QStringList PhotoDescriptions; // its record's description (parallel to PhotoFiles)
    QStringList TitlePagePhotos;   // paths of the photos marked for the title page
    bool operator==(const PhotoExportLists &) const = default;
};

PhotoExportLists CollectExportLists(const album::AlbumData &album);

} // namespace photolist
