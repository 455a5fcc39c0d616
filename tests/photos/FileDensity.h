// The resolution a picture file states, read straight from its bytes (PNG pHYs, JPEG JFIF).
#pragma once

#include "PhotoTestHelpers.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <ostream>

namespace phototest {

struct Density {
    double X = 0, Y = 0; // dots per inch; 0 when the file does not say
    friend bool operator==(const Density &, const Density &) = default;
};

inline std::ostream &operator<<(std::ostream &os, const Density &d) {
    return os << d.X << " x " << d.Y << " dpi";
}

// The pHYs chunk of a PNG file, in whole dots per inch.
inline Density PngDensity(const QString &path) {
    const QByteArray png = ReadAll(path);
    const qsizetype at = png.indexOf("pHYs");
    if (at < 0 || at + 13 > png.size() || png[at + 12] != 1) // unit 1: metres
        return {};
    const auto *p = reinterpret_cast<const uchar *>(png.constData() + at + 4);
    return {std::round(qFromBigEndian<quint32>(p) * 0.0254), std::round(qFromBigEndian<quint32>(p + 4) * 0.0254)};
}

// The density of a JPEG file's JFIF segment, in dots per inch.
inline Density JpegDensity(const QString &path) {
    const QByteArray jpeg = ReadAll(path);
    const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
    if (at < 0 || at + 12 > jpeg.size())
        return {};
    const auto *p = reinterpret_cast<const uchar *>(jpeg.constData() + at + 7);
    const double perInch = p[0] == 1 ? 1 : p[0] == 2 ? 2.54 : 0; // unit 1: inches, 2: centimetres
    return {std::round(qFromBigEndian<quint16>(p + 1) * perInch), std::round(qFromBigEndian<quint16>(p + 3) * perInch)};
}

} // namespace phototest
