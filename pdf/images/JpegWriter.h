#pragma once
// JPEG encoding of a picture, for a bitmap that is asked to be stored under DCTDecode.
#include "pdf/objects/ByteSink.h"

#include <QImage>

namespace pdf {

// Baseline JPEG of the picture's RGB colours at the given quality (1..100), written to out.
void WriteJpeg(const QImage &image, int quality, ByteSink &out);

} // namespace pdf
