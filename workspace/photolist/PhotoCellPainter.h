#pragma once
// What the photo list draws: a cell of the large-icon view (thumbnail, title, coloured mark) and
// the preview of the selected photo. Plain functions on a painter, so tests draw into images.
#include "workspace/album/AlbumData.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace photolist {

// The large images of the icon view, and the spacing of its cells (4 pixels more each way).
inline constexpr QSize LargeIconSize{250, 200};
inline constexpr QSize LargeIconSpacing{254, 204};
// Longest title shown whole under an icon.
inline constexpr int IconTitleMaxLength = 60;

// The title under an icon: the shown title (cut to 60 characters and "..."), with "*)" after it
// for a title-page photo.
QString IconTitleText(const album::PhotoEntry &entry);

// The title column's width: the list's width less 30 and less the other shown columns, at least 100.
int TitleColumnWidth(int listWidth, int otherColumnsWidth);

// How a cell's thumbnail stands.
enum class ThumbnailState {
    Ready,       // thumbnailPath holds it
    Pending,     // being made on a worker; the cell shows an empty frame until it is ready
    Unavailable, // the photo is missing or unreadable: the placeholder with the photo's extension
};

// One cell of the large-icon view in cell (the large-icon rectangle). row picks the mark's
// colour; listTextHeight is the list font's text height of "pH".
void PaintPhotoCell(QPainter &painter, const QRect &cell, const album::PhotoEntry &entry, int row, bool selected,
                    const QColor &background, int listTextHeight, const QString &thumbnailPath,
                    ThumbnailState thumbnail);

// The preview of the selected photo (selectedPath empty: none) from its thumbnail.
void PaintPreview(QPainter &painter, const QRect &client, const QString &selectedPath,
                  const QString &thumbnailPath);

} // namespace photolist
