/*
 * Size arithmetic for fitting a photo to limits, a width, a height or a thumbnail box. Each
 * function rejects a non-positive side and computes ratios in long double, truncating through
 * TruncToInt.
 */
#include "photos/PhotoGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace photos {

// Example: 804.99 becomes 804 and -3.7 becomes -3; values beyond the int range clamp instead of
// overflowing the cast.
int TruncToInt(long double value) {
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= static_cast<long double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<long double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

namespace {

bool FitsUnsigned(int side, int limit) {
    // A negative limit becomes a huge unsigned number, so any side fits it.
    return static_cast<unsigned>(side) <= static_cast<unsigned>(limit);
}

// A picture needs at least one pixel each way; a 1 x 1000 photo into a 900 x 600 box would
// otherwise truncate to zero width.
QSize AtLeastOnePixel(int w, int h) {
    return QSize(std::max(w, 1), std::max(h, 1));
}

} // namespace

QSize FitPhotoToLimits(const QSize &photo, int maxWidth, int maxHeight) {
    const int w = photo.width(), h = photo.height();
    if (w <= 0 || h <= 0)
        return {};
    if (FitsUnsigned(h, maxHeight) && FitsUnsigned(w, maxWidth))
        return photo;
    // Reached only when a side exceeds a limit; a zero limit would divide by zero below.
    if (maxWidth == 0 || maxHeight == 0)
        return {};
    // Example: 1600x1200 into 800x800 has ratios 2 and 1.5, so the scale is 2 and the result is
    // 800x600.
    const long double scale =
        std::max(static_cast<long double>(w) / maxWidth, static_cast<long double>(h) / maxHeight);
    if (!(scale > 0))
        return {};
    return AtLeastOnePixel(TruncToInt(w / scale), TruncToInt(h / scale));
}

QSize FitPhotoToWidth(const QSize &photo, int targetWidth) {
    const int w = photo.width(), h = photo.height();
    if (w <= 0 || h <= 0)
        return {};
    long double scale = 1;
    if (FitsUnsigned(w, targetWidth)) {
        // A photo that already fits keeps its width. Example: a 1000x500 photo with target 400
        // scales by 2.5 and gives 410x210.
        targetWidth = w;
    } else {
        if (targetWidth == 0)
            return {};
        scale = static_cast<long double>(w) / targetWidth;
    }
    const long double width = static_cast<long double>(targetWidth) + 10;
    return QSize(TruncToInt(width), TruncToInt(h / scale + 10));
}

QSize FitPhotoToHeight(const QSize &photo, int targetHeight) {
    const int w = photo.width(), h = photo.height();
    if (w <= 0 || h <= 0)
        return {};
    long double scale = 1;
    if (FitsUnsigned(h, targetHeight)) {
        targetHeight = h;
    } else {
        if (targetHeight == 0)
            return {};
        scale = static_cast<long double>(h) / targetHeight;
    }
    return AtLeastOnePixel(TruncToInt(w / scale), targetHeight);
}

QSize ThumbnailSizeFor(const QSize &photo, int maxWidth, int maxHeight) {
    const int w = photo.width(), h = photo.height();
    if (w <= 0 || h <= 0)
        return {};
    const long double sx = static_cast<long double>(maxWidth) / w;
    const long double sy = static_cast<long double>(maxHeight) / h;
    long double scale = std::min(sx, sy);
    // A -1 limit makes its ratio negative, which would win the min, so the other ratio is used
    // alone. Example: 400x300 into 200x200 scales by 0.5 to 200x150.
    if (maxWidth == -1)
        scale = sy;
    else if (maxHeight == -1)
        scale = sx;
    if (!(scale > 0))
        return {};
    return AtLeastOnePixel(TruncToInt(w * scale), TruncToInt(h * scale));
}

} // namespace photos
