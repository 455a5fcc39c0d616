#pragma once
// Photos on screen: a photo (in practice its thumbnail) fitted into a box of a painter, with
// optional background, drop shadow, white mat, veil and a placeholder for unreadable files.
#include "photos/PhotoStyle.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class TFormImageTools;

struct PhotoBoxStyle {
    int margin = 0;
    bool shadow = false;    // grey patch 8 pixels right and below (or a halo of 4 without wholeImage)
    TColor background = -1; // fills the whole box, opaque; -1: none
    bool wholeImage = true; // false: a fast reduced copy is drawn, with a halo for shadow
    bool veil = false;      // white at alpha 178 over the picture
    bool topAlign = false;  // otherwise centred vertically
    bool frame = false;     // a 3-pixel white mat with a grey outline
};

// What a drawing call measured: the loaded image's size as (0, 0, width, height), always; scale
// and offset (from the box's top-left corner) only when an image was drawn.
struct PhotoBoxResult {
    QRect imageSize;
    double scale = 0;
    QPoint offset;
};

// Placeholder modes of DrawPhotoInRect: ProgramFolder + "emptyfile.jpg" with its texts stands in
// for an unreadable image in modes 0 ("... lub brak pliku", nothing selected) and 1 (the photo's
// extension in red); any other mode draws the empty box.
enum : int { PlaceholderNoFile = 0, PlaceholderUnreadable = 1, PlaceholderNone = 2 };

// Draws imagePath fitted into box (left = x, top = y, right = x + width, bottom = y + height)
// less the margin, enlarged or reduced to fill the width or the height. photoPath only names the
// extension of the placeholder text. Returns 1 when an image (or the placeholder) was drawn, 0 when
// only the empty white box with its grey halo was, or nothing because the box is smaller than its
// margins. The painter is set to anti-aliasing for the call and restored afterwards.
int DrawPhotoInRect(QPainter &canvas, const QRect &box, const QString &photoPath, const QString &imagePath,
                    const PhotoBoxStyle &style, int placeholderMode, PhotoBoxResult *result = nullptr);

// DrawPhotoInRect without a placeholder and without texts.
int DrawPhotoFitted(QPainter &canvas, const QRect &box, const QString &imagePath, const PhotoBoxStyle &style,
                    PhotoBoxResult *result = nullptr);

// Draws the whole image at (x, y) reduced by zoom (size truncated), after filling background
// with backgroundColor unless it is -1. Returns 1.
int DrawPhotoScaled(QPainter &canvas, double zoom, int x, int y, const QRect &background,
                    const QString &imagePath, TColor backgroundColor, QRect *outImageSize = nullptr);

// The scan dialog's preview: the image rendered once into tools' cached bitmap of the paint box's
// size (again when the path or the paint box's size changes), margin, frame on, no shadow, whole
// image; then copied to the painter at (0, 0). tools.LastImageRect gets the image's size.
void DrawPreviewCached(TFormImageTools &tools, QPainter &paintBoxCanvas, const QSize &paintBoxSize,
                       int margin, const QString &imagePath, TColor background, bool topAlign);
