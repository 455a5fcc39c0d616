#pragma once
// What a turned JPEG's marker segments say about it: the frame it holds, the original's
// metadata carried over, and the EXIF and JFIF values a turn changes.
#include <QByteArray>

#include <optional>
#include <vector>

namespace photos {

// The frame header (SOFn) of a JPEG: its size and each component's sampling factors.
struct JpegFrame {
    struct Component {
        int h = 1, v = 1;
    };
    int width = 0, height = 0;
    std::vector<Component> components;
};

std::optional<JpegFrame> ReadJpegFrame(const QByteArray &jpeg);

// Whether the JPEG has an Adobe segment (APP14 "Adobe") before its first scan.
bool HasAdobeSegment(const QByteArray &jpeg);

// `produced` (a JPEG turned or encoded anew from `original`) with the original's segments: its
// APP0..APP15 and COM segments (JFIF, EXIF, ICC, XMP, comments) in their order, in place of the
// ones the encoder wrote. An Adobe segment tells how the components are coded, so the encoder's
// own stays (but one saying plain CMYK on a picture whose original had none, which readers would
// take as stored inverted); the original's is kept only where the encoder wrote none and it names
// the same coding (YCbCr for three components, none for one). No JFIF is added where the
// original had none.
QByteArray WithMarkersOf(const QByteArray &original, const QByteArray &produced);

// Makes the JPEG's markers say what the turned picture is: the EXIF orientation, when there is one,
// becomes 1 ("top-left": shown as stored); the EXIF pixel width and height (a LONG, a SHORT, or
// two SHORTs of which the first counts) become the size of the frame the file holds; after a quarter turn the
// EXIF resolutions and the JFIF density swap. Changes bytes in place only.
void AdjustMarkersAfterTurn(QByteArray &jpeg, bool quarterTurn);

} // namespace photos
