/*
 * Copies an album into the export dialog, shows the dialog modally and tells the caller which
 * album tree branch to rebuild.
 */
#include "output/export/AlbumExportHandOff.h"

#include "lang/Lang_admin.h"
#include "output/export/FormEksport.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/tree/AlbumTree.h"

#include <QLineEdit>

namespace exporting {

int StartAlbumExport(TFormEksport &form, const album::AlbumData &album, int mode,
                     const std::function<void()> &addPhotos) {
    // An empty album opens no dialog; the add-photos callback runs only in the PDF mode and only
    // when one was given.
    if (album.Photos.empty()) {
        platform::Ui::Get().Message(Translate("KOM", "Nie wybrano żadnego pliku"), QString());
        if (mode == ModePdfAlbum && addPhotos)
            addPhotos();
        return 0;
    }
    form.PhotoFiles.clear();
    form.PhotoTitles.clear();
    form.PhotoDescriptions.clear();
    form.TitlePagePhotos.clear();
    // The file, title and description lists stay parallel, with one entry per photo in album
    // order; TitlePagePhotos holds only the flagged photos' paths and can be shorter.
    for (const album::PhotoEntry &photo : album.Photos) {
        form.PhotoFiles << photo.Path();
        form.PhotoTitles << photo.Item.Title;
        form.PhotoDescriptions << photo.Item.Description;
        if (photo.OnTitlePage())
            form.TitlePagePhotos << photo.Path();
    }
    form.Mode = mode;
    form.AdvEditNazwaAlbumu->setText(album.Name);
    form.AdvEditSkalujNazwaAlbumu->setText(album.Name);
    form.AlbumDescription = album.Description;
    form.CommonTitle = album.CommonTitle;
    form.AdvDirectoryEditPDFFolder->setText(G().PathAlbumyPDF);
    form.AdvDirectoryEditFolderNaSkalowanePliki->setText(G().PathHTML);
    // Created is cleared before the modal run, so only the dialog can set it during ShowModal.
    form.Created = false;
    form.AlbumHandedOver();
    platform::Ui::Get().ShowModal(&form);
    if (!form.Created)
        return 0;
    // Any mode other than 4 or 5 gives 0, even when the dialog created something.
    return mode == ModePdfAlbum ? tree::KindPdfAlbums : (mode == ModeHtmlAlbum ? tree::KindHtmlAlbums : 0);
}

} // namespace exporting
