#pragma once
// Turning and mirroring JPEG files without decoding them: libjpeg-turbo's lossless transform moves
// the compressed blocks, so the picture keeps its quality and every marker (EXIF, ICC, XMP).
#include <QByteArray>

namespace photos {

enum class JpegTransformResult {
    Done,       // `out` holds the turned file
    NotPerfect, // the picture's edge blocks are not whole for this operation: not done
    Damaged,    // the file does not decode completely (truncated, corrupt, not a JPEG)
};

// Operations as RotateFlipPhotoFile's: 1 = 90 degrees clockwise, 2 = 90 counter-clockwise,
// 3 = 180, 4 = mirror left-right, 5 = mirror top-bottom, anything else = unchanged.
JpegTransformResult TransformJpegLosslessly(const QByteArray &jpeg, int operation, QByteArray *out);

// The JPEG's APP1..APP15 and COM segments (EXIF, ICC, XMP, comments) put into `encoded`, another
// JPEG, after its SOI and its JFIF segment. For a picture encoded anew from the original's pixels.
QByteArray WithMarkersOf(const QByteArray &original, const QByteArray &encoded);

// Makes the JPEG's markers say what the turned picture is: the EXIF orientation, when there is one,
// becomes 1 ("top-left": shown as stored) and, after a quarter turn, the EXIF pixel width and
// height, the EXIF resolutions and the JFIF density swap. Changes bytes in place only.
void AdjustMarkersAfterTurn(QByteArray &jpeg, bool quarterTurn);

} // namespace photos
