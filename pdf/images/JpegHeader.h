#pragma once
// The frame header of a JPEG file, read by libjpeg without decoding any pixel.
#include <QByteArray>
#include <QString>

namespace pdf {

struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;       // 1 grey, 3 colour, 4 CMYK
    bool adobeMarker = false; // an Adobe APP14 segment: CMYK samples are stored inverted
    bool progressive = false;
};

// Throws platform::Exception with libjpeg's message when the data is no readable JPEG.
JpegHeader ReadJpegHeader(const QString &path);
JpegHeader ReadJpegHeader(const QByteArray &data);

// The colour space a DCTDecode image of these components is declared in.
QByteArray JpegColorSpace(const JpegHeader &header);

} // namespace pdf
