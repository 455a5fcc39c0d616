#pragma once
// A lossless turn of a JPEG through libjpeg's coefficient API: the DCT blocks are moved and
// their coefficients transposed or negated, for any sampling of the components (4:1:1 turned a
// quarter becomes 1 x 4 across and 4 down, a sampling TurboJPEG's transform does not name).
#include "photos/JpegTransform.h"

#include <QByteArray>

namespace photos {

// Operations as TransformJpegLosslessly's. NotPerfect when the edge blocks the operation would
// move are not whole; Damaged when the file is not a JPEG libjpeg reads whole and without a
// warning. The result holds the encoder's own markers (an Adobe segment for a four-component
// picture only where the original had one).
JpegTransformResult TurnJpegBlocks(const QByteArray &jpeg, int operation, QByteArray *out);

} // namespace photos
