#pragma once
// StartAlbumExport: the main window hands its album to the export dialog and shows it.
#include "workspace/album/AlbumData.h"

#include <functional>

class TFormEksport;

namespace exporting {

// Fills the dialog's lists and album texts from the album, the output folders from the program's
// settings, and shows it modally (mode 4 PDF album, 5 HTML album). An empty album gets the
// message "Nie wybrano żadnego pliku" instead and, in mode 4, addPhotos (the photo list's add
// button). Returns the album tree branch to rebuild afterwards (tree::KindPdfAlbums or
// tree::KindHtmlAlbums) when the dialog created something, else 0.
int StartAlbumExport(TFormEksport &form, const album::AlbumData &album, int mode,
                     const std::function<void()> &addPhotos);

} // namespace exporting
