#include "photos/SmoothRowScaler.h"

#include <QRgb>

#include <algorithm>

// The area-sampling scaler QImage uses for smooth scaling (after Imlib2): positions in 16.16
// fixed point; reducing sums the covered pixels with 14-bit weights, enlarging interpolates
// between two neighbours with 8-bit weights. Each step below keeps QImage's integer arithmetic.

namespace photos {

namespace {

// First source index of each of d outputs over s inputs.
std::vector<int> SamplePoints(int s, int d) {
    std::vector<int> p(static_cast<size_t>(d));
    const bool up = d >= s;
    qint64 val = up ? qint64(0x8000) * s / d - 0x8000 : 0;
    const qint64 inc = (qint64(s) << 16) / d;
    for (int i = 0; i < d; ++i) {
        p[size_t(i)] = int(std::max<qint64>(0, val >> 16));
        val += inc;
    }
    return p;
}

// Enlarging: the 8-bit weight of the next neighbour. Reducing: the weight of the first input
// in the low 16 bits and the weight of each further whole input above them.
std::vector<int> SampleWeights(int s, int d, bool up) {
    std::vector<int> p(static_cast<size_t>(d));
    if (up) {
        qint64 val = qint64(0x8000) * s / d - 0x8000;
        const qint64 inc = (qint64(s) << 16) / d;
        for (int i = 0; i < d; ++i) {
            const int pos = int(val >> 16);
            p[size_t(i)] = (pos < 0 || pos >= s - 1) ? 0 : int((val >> 8) - ((val >> 8) & 0xffffff00));
            val += inc;
        }
    } else {
        qint64 val = 0;
        const qint64 inc = (qint64(s) << 16) / d;
        const int cp = int(((qint64(d) << 14) + s - 1) / s);
        for (int i = 0; i < d; ++i) {
            const int ap = int(((0x10000 - (val & 0xffff)) * cp) >> 16);
            p[size_t(i)] = ap | (cp << 16);
            val += inc;
        }
    }
    return p;
}

struct Rgb {
    int r, g, b;
};

// The weighted sum of the pixels one area covers, `step` apart: the first weighted `first`,
// then whole ones weighted `whole`, the last taking what is left of 1 << 14.
inline Rgb Sum(const quint32 *pix, int first, int whole, qsizetype step) {
    Rgb s{qRed(*pix) * first, qGreen(*pix) * first, qBlue(*pix) * first};
    int j;
    for (j = (1 << 14) - first; j > whole; j -= whole) {
        pix += step;
        s.r += qRed(*pix) * whole;
        s.g += qGreen(*pix) * whole;
        s.b += qBlue(*pix) * whole;
    }
    pix += step;
    s.r += qRed(*pix) * j;
    s.g += qGreen(*pix) * j;
    s.b += qBlue(*pix) * j;
    return s;
}

// How many inputs Sum reads.
inline int SumLength(int first, int whole) {
    int n = 1;
    for (int j = (1 << 14) - first; j > whole; j -= whole)
        ++n;
    return n + 1;
}

inline quint32 Mix256(quint32 x, quint32 a, quint32 y, quint32 b) {
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t += ((quint64(y) | (quint64(y) << 24)) & 0x00ff00ff00ff00ffULL) * b;
    t >>= 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// Bilinear mix of four pixels: top with bottom first, then left with right, each channel apart.
inline quint32 Mix4(const quint32 *t, const quint32 *b, int dx, int dy) {
    quint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int left = (int((t[0] >> shift) & 0xff) * (256 - dy) + int((b[0] >> shift) & 0xff) * dy) >> 8;
        const int right = (int((t[1] >> shift) & 0xff) * (256 - dy) + int((b[1] >> shift) & 0xff) * dy) >> 8;
        result |= quint32(((left * (256 - dx) + right * dx) >> 8) & 0xff) << shift;
    }
    return result;
}

} // namespace

SmoothRowScaler::SmoothRowScaler(const QSize &source, const QSize &target) : m_source(source), m_target(target) {
    m_upX = target.width() >= source.width();
    m_upY = target.height() >= source.height();
    m_xPixel = SamplePoints(source.width(), target.width());
    m_yRow = SamplePoints(source.height(), target.height());
    m_xWeight = SampleWeights(source.width(), target.width(), m_upX);
    m_yWeight = SampleWeights(source.height(), target.height(), m_upY);
}

int SmoothRowScaler::LastSourceRow(int y) const {
    const int first = m_yRow[size_t(y)];
    const int w = m_yWeight[size_t(y)];
    const int last = m_upY ? first + (w > 0 ? 1 : 0) : first + SumLength(w & 0xffff, w >> 16) - 1;
    return std::min(last, m_source.height() - 1);
}

void SmoothRowScaler::ScaleRow(int y, const quint32 *firstRow, qsizetype rowStride, quint32 *out) const {
    if (m_upX && m_upY)
        UpBoth(y, firstRow, rowStride, out);
    else if (m_upX)
        UpXDownY(y, firstRow, rowStride, out);
    else if (m_upY)
        DownXUpY(y, firstRow, rowStride, out);
    else
        DownBoth(y, firstRow, rowStride, out);
}

void SmoothRowScaler::DownBoth(int y, const quint32 *row, qsizetype stride, quint32 *out) const {
    const int cy = m_yWeight[size_t(y)] >> 16;
    const int yap = m_yWeight[size_t(y)] & 0xffff;
    for (int x = 0; x < m_target.width(); ++x) {
        const int cx = m_xWeight[size_t(x)] >> 16;
        const int xap = m_xWeight[size_t(x)] & 0xffff;
        const quint32 *sptr = row + m_xPixel[size_t(x)];
        Rgb s = Sum(sptr, xap, cx, 1);
        // Unsigned: a full sum reaches 255 << 24.
        quint32 r = quint32(s.r >> 4) * quint32(yap);
        quint32 g = quint32(s.g >> 4) * quint32(yap);
        quint32 b = quint32(s.b >> 4) * quint32(yap);
        int j;
        for (j = (1 << 14) - yap; j > cy; j -= cy) {
            sptr += stride;
            s = Sum(sptr, xap, cx, 1);
            r += quint32(s.r >> 4) * quint32(cy);
            g += quint32(s.g >> 4) * quint32(cy);
            b += quint32(s.b >> 4) * quint32(cy);
        }
        sptr += stride;
        s = Sum(sptr, xap, cx, 1);
        r += quint32(s.r >> 4) * quint32(j);
        g += quint32(s.g >> 4) * quint32(j);
        b += quint32(s.b >> 4) * quint32(j);
        out[x] = qRgb(int(r >> 24), int(g >> 24), int(b >> 24));
    }
}

void SmoothRowScaler::UpXDownY(int y, const quint32 *row, qsizetype stride, quint32 *out) const {
    const int cy = m_yWeight[size_t(y)] >> 16;
    const int yap = m_yWeight[size_t(y)] & 0xffff;
    for (int x = 0; x < m_target.width(); ++x) {
        const quint32 *sptr = row + m_xPixel[size_t(x)];
        Rgb s = Sum(sptr, yap, cy, stride);
        const int xap = m_xWeight[size_t(x)];
        if (xap > 0) {
            const Rgb n = Sum(sptr + 1, yap, cy, stride);
            s.r = (s.r * (256 - xap) + n.r * xap) >> 8;
            s.g = (s.g * (256 - xap) + n.g * xap) >> 8;
            s.b = (s.b * (256 - xap) + n.b * xap) >> 8;
        }
        out[x] = qRgb(s.r >> 14, s.g >> 14, s.b >> 14);
    }
}

void SmoothRowScaler::DownXUpY(int y, const quint32 *row, qsizetype stride, quint32 *out) const {
    const int yap = m_yWeight[size_t(y)];
    for (int x = 0; x < m_target.width(); ++x) {
        const int cx = m_xWeight[size_t(x)] >> 16;
        const int xap = m_xWeight[size_t(x)] & 0xffff;
        const quint32 *sptr = row + m_xPixel[size_t(x)];
        Rgb s = Sum(sptr, xap, cx, 1);
        if (yap > 0) {
            const Rgb n = Sum(sptr + stride, xap, cx, 1);
            s.r = (s.r * (256 - yap) + n.r * yap) >> 8;
            s.g = (s.g * (256 - yap) + n.g * yap) >> 8;
            s.b = (s.b * (256 - yap) + n.b * yap) >> 8;
        }
        out[x] = qRgb(s.r >> 14, s.g >> 14, s.b >> 14);
    }
}

void SmoothRowScaler::UpBoth(int y, const quint32 *row, qsizetype stride, quint32 *out) const {
    const int yap = m_yWeight[size_t(y)];
    for (int x = 0; x < m_target.width(); ++x) {
        const quint32 *pix = row + m_xPixel[size_t(x)];
        const int xap = m_xWeight[size_t(x)];
        if (yap > 0)
            out[x] = xap > 0 ? Mix4(pix, pix + stride, xap, yap)
                             : Mix256(pix[0], quint32(256 - yap), pix[stride], quint32(yap));
        else
            out[x] = xap > 0 ? Mix256(pix[0], quint32(256 - xap), pix[1], quint32(xap)) : pix[0];
    }
}

} // namespace photos
