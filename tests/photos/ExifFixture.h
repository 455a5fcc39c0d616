#pragma once
// A camera's EXIF block for generated JPEGs, and what a JPEG's EXIF says, read from its bytes.
#include <QByteArray>
#include <QtEndian>

#include <functional>

namespace phototest {

// An EXIF block (little-endian TIFF) as a camera writes it: make, orientation 6 (to be turned
// clockwise), resolutions 300 x 72, and in the EXIF sub-IFD the date taken and the pixel size,
// as LONG values (type 4) or SHORT ones (type 3); a count of 2 SHORTs writes each side as a
// Kodak camera does ("100 0").
inline QByteArray ExifSegment(int width, int height, quint16 sizeType = 4, quint32 sizeCount = 1) {
    QByteArray t;
    const auto u16 = [&](quint16 v) { t.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    const QByteArray make("Vellumo Testcam\0", 16), date("2024:07:01 12:34:56\0", 20);
    // Layout: header 8, IFD0 (6 entries) at 8, sub-IFD (3 entries) after it, then the data.
    const quint32 ifd0 = 8, ifd0Size = 2 + 6 * 12 + 4, sub = ifd0 + ifd0Size, subSize = 2 + 3 * 12 + 4;
    const quint32 makeAt = sub + subSize, xResAt = makeAt + 16, yResAt = xResAt + 8, dateAt = yResAt + 8;
    t.append("II");
    u16(42);
    u32(ifd0);
    u16(6);
    entry(0x010F, 2, 16, makeAt);
    entry(0x0112, 3, 1, 6);
    entry(0x011A, 5, 1, xResAt);
    entry(0x011B, 5, 1, yResAt);
    entry(0x0128, 3, 1, 2);
    entry(0x8769, 4, 1, sub);
    u32(0);
    u16(3);
    entry(0x9003, 2, 20, dateAt);
    entry(0xA002, sizeType, sizeCount, quint32(width)); // a SHORT sits in the first two bytes
    entry(0xA003, sizeType, sizeCount, quint32(height));
    u32(0);
    t.append(make);
    u32(300);
    u32(1);
    u32(72);
    u32(1);
    t.append(date);
    const QByteArray body = QByteArray("Exif\0\0", 6) + t;
    QByteArray segment("\xFF\xE1");
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

// What the EXIF of a JPEG file says: orientation, make, date, pixel size and resolutions.
struct ExifFacts {
    int orientation = 0;
    QByteArray make, date;
    quint32 pixelWidth = 0, pixelHeight = 0, xResolution = 0, yResolution = 0;
};

inline ExifFacts ReadExif(const QByteArray &jpeg) {
    ExifFacts f;
    const qsizetype at = jpeg.indexOf(QByteArray("Exif\0\0II", 8));
    if (at < 0)
        return f;
    const QByteArray t = jpeg.mid(at + 6);
    const auto u16 = [&](quint32 o) { return quint32(qFromLittleEndian<quint16>(t.constData() + o)); };
    const auto u32 = [&](quint32 o) { return qFromLittleEndian<quint32>(t.constData() + o); };
    const auto walk = [&](quint32 ifd, const std::function<void(quint32, quint32)> &visit) {
        for (quint32 n = 0, count = u16(ifd); n < count; ++n)
            visit(u16(ifd + 2 + n * 12), ifd + 2 + n * 12);
    };
    walk(u32(4), [&](quint32 tag, quint32 e) {
        if (tag == 0x0112)
            f.orientation = int(u16(e + 8));
        if (tag == 0x010F)
            f.make = t.mid(u32(e + 8), 15);
        if (tag == 0x011A)
            f.xResolution = u32(u32(e + 8));
        if (tag == 0x011B)
            f.yResolution = u32(u32(e + 8));
        if (tag == 0x8769)
            walk(u32(e + 8), [&](quint32 subTag, quint32 s) {
                if (subTag == 0x9003)
                    f.date = t.mid(u32(s + 8), 19);
                if (subTag == 0xA002)
                    f.pixelWidth = u32(s + 8);
                if (subTag == 0xA003)
                    f.pixelHeight = u32(s + 8);
            });
    });
    return f;
}

} // namespace phototest
