#include "photos/JpegTransform.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace photos {
namespace {

struct TjHandle {
    tjhandle handle = tjInitTransform();
    ~TjHandle() {
        if (handle)
            tjDestroy(handle);
    }
};

int TjOperation(int operation) {
    switch (operation) {
    case 1:
        return TJXOP_ROT90;
    case 2:
        return TJXOP_ROT270;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_HFLIP;
    case 5:
        return TJXOP_VFLIP;
    default:
        return TJXOP_NONE;
    }
}

// One run of the transform; a warning (a truncated or corrupt file) fails it as an error would.
bool Transform(tjhandle handle, const QByteArray &jpeg, int op, int options, QByteArray *out) {
    tjtransform transform{};
    transform.op = op;
    transform.options = options;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjTransform(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), 1, &buffer, &size, &transform,
                               TJFLAG_STOPONWARNING);
    if (rc == 0 && out)
        *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    tjFree(buffer);
    return rc == 0;
}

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

bool Kept(unsigned char marker) {
    return (marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE;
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
template <typename Visit>
void ForEachEntry(const TiffBytes &tiff, qsizetype offset, Visit visit) {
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

JpegTransformResult TransformJpegLosslessly(const QByteArray &jpeg, int operation, QByteArray *out) {
    TjHandle tj;
    if (!tj.handle)
        return JpegTransformResult::Damaged;
    const int op = TjOperation(operation);
    if (Transform(tj.handle, jpeg, op, TJXOPT_PERFECT, out))
        return JpegTransformResult::Done;
    // Told apart: a file that copies whole only has edge blocks in the way.
    return Transform(tj.handle, jpeg, TJXOP_NONE, TJXOPT_COPYNONE, nullptr) ? JpegTransformResult::NotPerfect
                                                                              : JpegTransformResult::Damaged;
}

QByteArray WithMarkersOf(const QByteArray &original, const QByteArray &encoded) {
    QByteArray kept;
    for (const Segment &s : HeaderSegments(original))
        if (Kept(s.marker))
            kept += original.mid(s.start, s.length);
    if (encoded.size() < 2)
        return encoded;
    // The encoder's own EXIF, ICC or comment would repeat what the original holds.
    QByteArray result = encoded.left(2);
    qsizetype rest = 2;
    for (const Segment &s : HeaderSegments(encoded)) {
        if (s.marker == 0xE0 && s.start == rest)
            result += encoded.mid(s.start, s.length);
        else if (Kept(s.marker) && !kept.isEmpty())
            ; // dropped
        else
            break;
        rest = s.start + s.length;
    }
    result += kept;
    result += encoded.mid(rest);
    return result;
}

void AdjustMarkersAfterTurn(QByteArray &jpeg, bool quarterTurn) {
    for (const Segment &s : HeaderSegments(jpeg)) {
        // APP0 "JFIF\0", version, units, then the horizontal and vertical density.
        if (s.marker == 0xE0 && quarterTurn && s.length >= 4 + 12 && jpeg.mid(s.start + 4, 5) == QByteArray("JFIF\0", 5)) {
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
        if (!quarterTurn || exifIfd < 0)
            continue;
        qsizetype widthEntry = -1, heightEntry = -1;
        quint32 widthType = 0, heightType = 0;
        ForEachEntry(tiff, exifIfd, [&](quint32 tag, quint32 type, quint32 count, qsizetype entry) {
            if (count != 1 || (type != kShort && type != kLong))
                return;
            if (tag == kPixelWidth) {
                widthEntry = entry;
                widthType = type;
            } else if (tag == kPixelHeight) {
                heightEntry = entry;
                heightType = type;
            }
        });
        if (widthEntry < 0 || heightEntry < 0)
            continue;
        const int widthSize = widthType == kShort ? 2 : 4, heightSize = heightType == kShort ? 2 : 4;
        const quint32 w = tiff.Get(widthEntry + 8, widthSize), h = tiff.Get(heightEntry + 8, heightSize);
        // A value that does not fit the other's type is left alone.
        if ((widthSize == 2 && h > 0xFFFF) || (heightSize == 2 && w > 0xFFFF))
            continue;
        tiff.Put(widthEntry + 8, widthSize, h);
        tiff.Put(heightEntry + 8, heightSize, w);
    }
}

} // namespace photos
