#pragma once
// The HTML album's page: the template with its placeholders, the photo table, and the bytes of
// the page file (UTF-8 with a byte-order mark, every line ended with CR LF).
#include <QByteArray>
#include <QList>
#include <QString>

namespace html {

// One photo of the table: its file in the album's folder and the title shown in the lightbox.
struct PhotoLink {
    QString fileName;
    QString title;
};

// What the page is made from; every text is inserted escaped.
struct AlbumPageTexts {
    QString albumName;
    QString folderName; // the album's folder beside the page (N + "_files")
    QString description;
    QString author;
    QList<PhotoLink> photos;
    int columns = 4;
};

// The page template, its lines joined with CR LF (one after the last line too).
QString AlbumPageTemplate();

// The table rows: `columns` cells a row, the last row padded with empty cells.
QString PhotoTableHtml(const QString &folderName, const QList<PhotoLink> &photos, int columns);

// The template with "#ALBUM_NAZWA#", "#ALBUM_FOLDER#", "#ALBUM_OPIS#", "#ALBUM_AUTOR#" and
// "#ALBUM_ZDJECIA#" filled in one pass, so a placeholder typed into an album text stays text.
QString BuildAlbumPage(const AlbumPageTexts &texts);

// The page as written to its file.
QByteArray AlbumPageFileBytes(const QString &page);

} // namespace html
