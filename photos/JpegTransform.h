#pragma once
// Turning and mirroring JPEG files: without decoding them where the compressed blocks can be
// moved (the picture keeps its quality), else decoded and encoded anew close to the original's
// coding.
#include <QByteArray>

namespace photos {

enum class JpegTransformResult {
    Done,       // `out` holds the turned file
    NotPerfect, // the picture's edge blocks are not whole for this operation: not done
    Damaged,    // the file does not decode completely (truncated, corrupt, not a JPEG)
    NotEncoded, // the turned picture could not be encoded (no memory for it)
};

// Operations as RotateFlipPhotoFile's: 1 = 90 degrees clockwise, 2 = 90 counter-clockwise,
// 3 = 180, 4 = mirror left-right, 5 = mirror top-bottom, anything else = unchanged.
// Every sampling of the components is turned, also those TurboJPEG's transform does not name
// (4:1:1 turned a quarter, 4:1:0...). `out` holds libjpeg's copy of the original's markers, or
// only the encoder's own; WithMarkersOf gives it the original's.
JpegTransformResult TransformJpegLosslessly(const QByteArray &jpeg, int operation, QByteArray *out);

// The turned picture decoded and encoded anew at `quality` with libjpeg's accurate DCT both
// ways (never NotPerfect): grey stays grey, colour is YCbCr, CMYK stays CMYK with its samples as
// they were (stored as YCCK with an Adobe segment where the original had one, else as plain CMYK
// without one), and the chroma is sampled at least as finely, across and down the turned picture,
// as the original's was (4:4:4 stays 4:4:4, 4:2:2 turned a quarter becomes 4:4:0). `out` holds
// only the encoder's own markers; the original's are for WithMarkersOf.
JpegTransformResult TurnJpegAnew(const QByteArray &jpeg, int operation, int quality, QByteArray *out);

} // namespace photos
