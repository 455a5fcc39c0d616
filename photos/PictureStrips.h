#pragma once
// Output pictures drawn and JPEG-encoded in bands of rows: the photo is decoded a few rows at a
// time (libjpeg, with the DCT scaling Qt's reader would pick), smooth-scaled row by row, framed
// and captioned through a painter moved to each band, and encoded as the rows come. Memory stays
// at a few bands and the encoded file, whatever the photo's size; the bytes are those the
// whole-bitmap renderer writes.
#include "photos/PhotoRender.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace photos {

enum class StripResult {
    Done,        // jpeg holds the picture
    Failed,      // the photo could not be decoded or the picture not encoded
    Unsupported, // not a JPEG, or a scaling only the whole bitmap can do: use the whole-bitmap path
};

// The picture of `pictureSize` with the photo in PhotoBox(pictureSize, frame) and the caption
// (or none), encoded as the scratch file's JPEG.
StripResult EncodePictureInStrips(const QString &photoPath, const QSize &pictureSize, bool frame,
                                  const PhotoCaption *caption, QByteArray &jpeg);

// The same picture from a photo already decoded whole (opaque RGB32, at its stored size), scaled
// and encoded in bands, so that the picture is never whole in memory beside the photo: the bytes
// of the whole-bitmap road when that road scales the whole photo with QImage's smooth scaling.
// Unsupported for another format, or a scaling the row scaler does not repeat.
StripResult EncodeDecodedInStrips(const QImage &photo, const QSize &pictureSize, bool frame,
                                  const PhotoCaption *caption, QByteArray &jpeg);

// What making the picture in strips holds at its peak: libjpeg's decoder (with a multi-scan
// photo's whole coefficient image), the rows being scaled, a band and the encoded file. 0 when
// the strips do not take the photo (the whole-bitmap path makes the picture).
qint64 StripsMemory(const QString &photoPath, const QSize &pictureSize, bool frame);

} // namespace photos
