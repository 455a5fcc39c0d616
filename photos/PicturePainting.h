#pragma once
// The drawing steps of an output picture (frame, photo, caption band), shared by the renderer
// that draws the whole picture at once and the one that draws it in bands of rows: each step
// paints through a painter whose origin is the picture's top-left corner, whatever part of the
// picture its device holds.
#include "photos/PhotoRender.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>

class QPainter;
class QPaintDevice;

namespace photos {

// Where the photo goes in a picture: the whole picture, or inside the frame's 2-pixel grey edge
// and 3-pixel white mat. A picture too small for the frame's margins still gets a photo at least
// one pixel wide and high, centred.
QRect PhotoBox(const QSize &picture, bool frame);

// A new white device bitmap of the picture's format and resolution (null when out of memory).
QImage NewPictureBitmap(const QSize &size);

// Turns `photo` into the RGB32 picture that drawing it over a white bitmap of its size gives,
// in place where the format allows (a 32-bit photo whose every pixel is opaque), so that a picture
// that is the photo alone needs no second bitmap. False, leaving the photo as it was, when a
// pixel is not opaque: it must be drawn over the white.
bool MakePictureOfOpaquePhoto(QImage &photo);

// The frame's grey edge and white mat around `photoBox` (nothing without the frame), then
// `photoPart` (if any), a run of the photo's rows, at `position` in picture coordinates.
void PaintFrameAndPhoto(QPainter &painter, const QSize &picture, bool frame, const QRect &photoBox,
                        const QImage &photoPart, const QPoint &position);

// The pixels PaintFrameAndPhoto gives the frame (nothing without it), set straight into `band`,
// which holds the white picture's rows from `top` on; the photo's box is left as it is.
void FillFrameRows(QImage &band, int top, const QSize &picture, bool frame, const QRect &photoBox);

// The caption band and its texts. `metrics` is the device the painter draws on (for text widths).
void PaintCaption(QPainter &painter, QPaintDevice *metrics, const QSize &picture, bool frame,
                  const PhotoCaption &caption);

// The rows [first, end) the caption may paint; first == end without a caption.
std::pair<int, int> CaptionRows(const QSize &picture, bool frame, const PhotoCaption &caption);

} // namespace photos
