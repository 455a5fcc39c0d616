#pragma once
// Turning the frames a scanner delivers into one picture.
#include <QByteArray>
#include <QImage>
#include <QList>

namespace platform {

struct ScanFrame {
    enum class Kind { Gray, Rgb, Red, Green, Blue };
    Kind Format = Kind::Gray;
    int Depth = 8; // bits per sample: 1, 8 or 16 (16-bit samples in host byte order)
    int PixelsPerLine = 0;
    int BytesPerLine = 0; // may exceed what the pixels need
    QByteArray Data;      // whole lines; a partial last line is ignored
};

// Gray frames give a Grayscale8 picture (depth 1: a set bit is black), an RGB frame or three
// single-colour frames an RGB888 picture; 16-bit samples keep their high byte. The height is the
// number of whole lines received (the smallest over single-colour frames). Null when the frames
// do not describe a picture.
QImage ImageFromScanFrames(const QList<ScanFrame> &frames);

} // namespace platform
