#pragma once
// WebP photos reduced while they are decoded (libwebp's own scaling): Qt's WebP reader decodes
// the whole picture before anything scales it, beside the decoder's own copy of a lossless one.
#include <QImage>
#include <QSize>
#include <QString>

namespace photos {

// The still WebP photo at `size` (at most its stored size both ways), 32-bit: RGB32 when it has
// no alpha, else ARGB32. Null for another file, an animation or a decoding failure.
QImage DecodeWebpScaled(const QString &path, const QSize &size);

} // namespace photos
