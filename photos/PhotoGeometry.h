#pragma once
// Size arithmetic of the renderers and the thumbnail cache. Ratios are taken in long double
// (80-bit on x86, as the program always computed them) and truncated toward zero, so that an
// 805-pixel side fitted into 800 gives 800, not 799.
#include <QSize>

namespace photos {

// Truncates toward zero into an int, saturating outside the int range; NaN gives 0.
int TruncToInt(long double value);

// The picture size of RenderPhotoWithCaption: the photo's own size when it fits the limits
// (compared as unsigned numbers, so -1 means no limit), else scaled down by the larger ratio.
// A zero limit that would be needed gives an empty size (failure). Sides are at least 1.
QSize FitPhotoToLimits(const QSize &photo, int maxWidth, int maxHeight);

// The picture size of RenderPhotoToWidth: target width + 10 by the scaled height + 10.
QSize FitPhotoToWidth(const QSize &photo, int targetWidth);

// The picture size of RenderPhotoToHeight: the scaled width by the target height.
QSize FitPhotoToHeight(const QSize &photo, int targetHeight);

// The thumbnail size: scaled by the smaller ratio so that the photo fills the box on one side,
// small photos enlarged; maxWidth -1 scales by the height alone, maxHeight -1 by the width.
QSize ThumbnailSizeFor(const QSize &photo, int maxWidth, int maxHeight);

} // namespace photos
