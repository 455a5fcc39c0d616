#pragma once
// Turns a picture into the data of an image XObject (written to a sink) and the description
// its dictionary is built from.
#include "pdf/objects/ByteSink.h"
#include "pdf/images/PdfImageTypes.h"

#include <QImage>
#include <QList>
#include <QString>

namespace pdf {

// A JPEG file passed through unchanged: only its frame header is read.
TPdfImageDescription EncodeJpegFile(const QString &path, ByteSink &out);

// A bitmap stored as the kind asked for. With imageMask the picture becomes a T.6 image mask
// whatever kind was asked. JPEG storage encodes at jpegQuality.
TPdfImageDescription EncodeBitmap(const QImage &bitmap, TPdfImageKind kind, bool imageMask, int jpegQuality,
                                  ByteSink &out);

// Flate storage: palette pictures as 8-bit indices, all others as 24-bit RGB, rows from the top
// without padding, deflated at zlib level 9.
TPdfImageDescription EncodeFlate(const QImage &bitmap, ByteSink &out);

// The lookup text of an /Indexed colour space: 256 groups "RRGGBB " (entries past the palette
// are black).
QByteArray IndexedLookupHex(const QList<QRgb> &palette);

// True for the pictures that Flate storage keeps as palette indices.
bool IsPaletteFormat(QImage::Format format);

} // namespace pdf
