#pragma once
// What one run of the export dialog works from: the album as the main window handed it over and
// the dialog's settings at the moment the action button was pressed.
#include "photos/PhotoStyle.h"
#include "workspace/config/ExportOptions.h"

#include <QString>
#include <QStringList>

namespace exporting {

// Export modes: the PDF album and the HTML album (1 to 3 have no function).
enum ExportMode : int { ModePdfAlbum = 4, ModeHtmlAlbum = 5 };

struct ExportRequest {
    int Mode = ModePdfAlbum;

    // The album, parallel lists in album order.
    QStringList PhotoFiles;
    QStringList PhotoTitles;
    QStringList PhotoDescriptions;
    QStringList TitlePagePhotos;
    QString AlbumDescription;
    QString CommonTitle; // replaces every photo title when not empty

    // PDF album panel.
    QString AlbumName; // AdvEditNazwaAlbumu: the document title and the title page's title
    QString Folder;    // AdvDirectoryEditPDFFolder
    QString FileName;  // AdvEditPDFFileName, without ".pdf"
    PdfAlbumOptions Pdf;
    bool SinglePage = false; // one document per photo
    bool Protection = false;
    bool Use128Bit = false;
    QString OwnerPassword;
    QString UserPassword;

    // HTML album panel (read by the HTML album writer).
    QString HtmlAlbumName; // AdvEditSkalujNazwaAlbumu
    QString HtmlFolder;    // AdvDirectoryEditFolderNaSkalowanePliki
    QString HtmlFileName;  // AdvEditNazwaFolderu
    int HtmlColumns = 4;   // AdvComboBoxLiczbaKolumn
    HtmlAlbumOptions Html;

    // The photo title and description style (the settings dialog's appearance page).
    PhotoStyle Style;

    int PhotoCount() const { return static_cast<int>(PhotoFiles.size()); }
};

} // namespace exporting
