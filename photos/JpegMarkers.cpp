#include "photos/JpegMarkers.h"

#include <algorithm>

namespace photos {
namespace {

// A marker segment before the first scan: where its marker starts and how long it is in all.
struct Segment {
    unsigned char marker;
    qsizetype start;
    qsizetype length;
};

std::vector<Segment> HeaderSegments(const QByteArray &jpeg) {
    std::vector<Segment> segments;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return segments;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF)
            break;
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const qsizetype length = (qsizetype(byte(i + 2)) << 8 | byte(i + 3)) + 2;
        if (length < 4 || i + length > jpeg.size())
            break;
        segments.push_back({marker, i, length});
        i += length;
    }
    return segments;
}

// APP0..APP15 and COM: what a file says about its picture, not how the picture is coded.
bool IsMetadata(unsigned char marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

bool IsAdobe(const QByteArray &jpeg, const Segment &s) {
    return s.marker == 0xEE && s.length >= 4 + 12 && jpeg.mid(s.start + 4, 5) == "Adobe";
}

// Frame headers: SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads and writes the numbers of a TIFF structure (EXIF) of either byte order, bounds-checked.
class TiffBytes {
public:
    TiffBytes(QByteArray &data, qsizetype start, qsizetype end) : m_data(data), m_start(start), m_end(end) {
        m_little = Has(0, 2) && m_data[start] == 'I' && m_data[start + 1] == 'I';
    }
    bool Has(qsizetype offset, qsizetype size) const {
        return offset >= 0 && size >= 0 && m_start + offset + size <= m_end;
    }
    quint32 Get(qsizetype offset, int size) const {
        quint32 v = 0;
        for (int k = 0; k < size; ++k) {
            const quint32 b = static_cast<unsigned char>(m_data[m_start + offset + k]);
            v |= m_little ? b << (8 * k) : b << (8 * (size - 1 - k));
        }
        return v;
    }
    void Put(qsizetype offset, int size, quint32 v) {
        for (int k = 0; k < size; ++k) {
            const int shift = m_little ? 8 * k : 8 * (size - 1 - k);
            m_data[m_start + offset + k] = char((v >> shift) & 0xFF);
        }
    }

private:
    QByteArray &m_data;
    qsizetype m_start;
    qsizetype m_end;
    bool m_little = false;
};

// The entries of the IFD at `offset`: calls visit(tag, type, count, entry offset) for each.
template <typename Visit> void ForEachEntry(const TiffBytes &tiff, qsizetype offset, Visit visit) {
    if (!tiff.Has(offset, 2))
        return;
    const quint32 count = tiff.Get(offset, 2);
    for (quint32 n = 0; n < count; ++n) {
        const qsizetype entry = offset + 2 + qsizetype(n) * 12;
        if (!tiff.Has(entry, 12))
            return;
        visit(tiff.Get(entry, 2), tiff.Get(entry + 2, 2), tiff.Get(entry + 4, 4), entry);
    }
}

constexpr quint32 kOrientation = 0x0112;
constexpr quint32 kExifIfd = 0x8769;
constexpr quint32 kPixelWidth = 0xA002;
constexpr quint32 kPixelHeight = 0xA003;
constexpr quint32 kXResolution = 0x011A;
constexpr quint32 kYResolution = 0x011B;
constexpr quint32 kShort = 3;
constexpr quint32 kRational = 5;
constexpr quint32 kLong = 4;

} // namespace

std::optional<JpegFrame> ReadJpegFrame(const QByteArray &jpeg) {
    const auto byte = [&](qsizetype i) { return int(static_cast<unsigned char>(jpeg[i])); };
    for (const Segment &s : HeaderSegments(jpeg)) {
        if (!IsFrame(s.marker))
            continue;
        // Length, precision, height, width, component count, then 3 bytes a component.
        if (s.length < 2 + 8)
            return std::nullopt;
        JpegFrame frame;
        frame.height = byte(s.start + 5) << 8 | byte(s.start + 6);
        frame.width = byte(s.start + 7) << 8 | byte(s.start + 8);
        const int count = byte(s.start + 9);
        if (s.length < 2 + 8 + 3 * count)
            return std::nullopt;
        for (int c = 0; c < count; ++c) {
            const int factors = byte(s.start + 11 + 3 * c);
            frame.components.push_back({std::max(1, factors >> 4), std::max(1, factors & 0x0F)});
        }
        return frame;
    }
    return std::nullopt;
}

bool HasAdobeSegment(const QByteArray &jpeg) {
    for (const Segment &s : HeaderSegments(jpeg))
        if (IsAdobe(jpeg, s))
            return true;
    return false;
}

QByteArray WithMarkersOf(const QByteArray &original, const QByteArray &produced) {
    const std::vector<Segment> own = HeaderSegments(produced);
    if (own.empty())
        return produced;
    bool ownAdobe = false;
    for (const Segment &s : own)
        ownAdobe = ownAdobe || IsAdobe(produced, s);
    const std::optional<JpegFrame> frame = ReadJpegFrame(produced);
    const size_t components = frame ? frame->components.size() : 0;
    // Four components without an Adobe segment are plain CMYK to every reader; with one, stored
    // inverted. An encoder's segment saying plain CMYK (transform 0) on a picture whose original
    // had none would turn the colours into their negative.
    const auto keepOwn = [&](const Segment &s) {
        const bool plainCmyk = components == 4 && static_cast<unsigned char>(produced[s.start + 4 + 11]) == 0;
        return !plainCmyk || HasAdobeSegment(original);
    };
    // Adobe's transform byte: 0 none (RGB, CMYK), 1 YCbCr, 2 YCCK.
    const auto agrees = [&](const Segment &s) {
        const int transform = static_cast<unsigned char>(original[s.start + 4 + 11]);
        return !ownAdobe && ((components == 3 && transform == 1) || (components == 1 && transform == 0));
    };
    QByteArray result = produced.left(2);
    for (const Segment &s : HeaderSegments(original))
        if (IsMetadata(s.marker) && (!IsAdobe(original, s) || agrees(s)))
            result += original.mid(s.start, s.length);
    for (const Segment &s : own)
        if (!IsMetadata(s.marker) || (IsAdobe(produced, s) && keepOwn(s)))
            result += produced.mid(s.start, s.length);
    result += produced.mid(own.back().start + own.back().length);
    return result;
}

void AdjustMarkersAfterTurn(QByteArray &jpeg, bool quarterTurn) {
    const std::optional<JpegFrame> frame = ReadJpegFrame(jpeg);
    for (const Segment &s : HeaderSegments(jpeg)) {
        // APP0 "JFIF\0", version, units, then the horizontal and vertical density.
        if (s.marker == 0xE0 && quarterTurn && s.length >= 4 + 12 &&
            jpeg.mid(s.start + 4, 5) == QByteArray("JFIF\0", 5)) {
            const QByteArray x = jpeg.mid(s.start + 12, 2);
            jpeg.replace(s.start + 12, 2, jpeg.mid(s.start + 14, 2));
            jpeg.replace(s.start + 14, 2, x);
            continue;
        }
        // APP1 "Exif\0\0", then a TIFF structure.
        if (s.marker != 0xE1 || s.length < 4 + 6 + 8 || jpeg.mid(s.start + 4, 6) != QByteArray("Exif\0\0", 6))
            continue;
        TiffBytes tiff(jpeg, s.start + 10, s.start + s.length);
        if (!tiff.Has(0, 8) || tiff.Get(2, 2) != 42)
            continue;
        qsizetype exifIfd = -1, xResolution = -1, yResolution = -1;
        ForEachEntry(tiff, tiff.Get(4, 4), [&](quint32 tag, quint32 type, quint32 count, qsizetype entry) {
            if (tag == kOrientation && type == kShort && count == 1)
                tiff.Put(entry + 8, 2, 1);
            else if (tag == kExifIfd && count == 1)
                exifIfd = tiff.Get(entry + 8, 4);
            else if (tag == kXResolution && type == kRational && count == 1)
                xResolution = entry;
            else if (tag == kYResolution && type == kRational && count == 1)
                yResolution = entry;
        });
        // Rationals are stored elsewhere: swapping where the entries point swaps the values.
        if (quarterTurn && xResolution >= 0 && yResolution >= 0) {
            const quint32 x = tiff.Get(xResolution + 8, 4);
            tiff.Put(xResolution + 8, 4, tiff.Get(yResolution + 8, 4));
            tiff.Put(yResolution + 8, 4, x);
        }
        if (!frame || exifIfd < 0)
            continue;
        // The size is the frame's, whatever the EXIF said before (a transform may have set it
        // already, a camera may have written another): a JPEG's sides fit in a SHORT. Some
        // cameras write it as two SHORTs ("100 0"), of which readers take the first; both fit in
        // the entry itself.
        ForEachEntry(tiff, exifIfd, [&](quint32 tag, quint32 type, quint32 count, qsizetype entry) {
            const bool shorts = type == kShort && (count == 1 || count == 2);
            if (!shorts && !(type == kLong && count == 1))
                return;
            if (tag == kPixelWidth)
                tiff.Put(entry + 8, shorts ? 2 : 4, quint32(frame->width));
            else if (tag == kPixelHeight)
                tiff.Put(entry + 8, shorts ? 2 : 4, quint32(frame->height));
        });
    }
}

} // namespace photos
