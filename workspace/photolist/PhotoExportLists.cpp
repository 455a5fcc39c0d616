/*
 * Walks the album's photos once, appending each path, title and description, so the three lists
 * stay equal in length with matching indices.
 */
#include "workspace/photolist/PhotoExportLists.h"

namespace photolist {

PhotoExportLists CollectExportLists(const album::AlbumData &album) {
    PhotoExportLists lists;
    for (const album::PhotoEntry &photo : album.Photos) {
        lists.PhotoFiles << photo.Path();
        lists.PhotoTitles << photo.Item.Title;
        lists.PhotoDescriptions << photo.Item.Description;
        if (photo.OnTitlePage())
            lists.TitlePagePhotos << photo.Path();
    }
    return lists;
}

} // namespace photolist
