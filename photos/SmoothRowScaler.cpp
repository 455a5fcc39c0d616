#include "photos/SmoothRowScaler.h"

#include <QRgb>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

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

// The weights Sum gives its inputs, in order.
void SumWeights(int first, int whole, std::vector<int> &weights) {
    weights.push_back(first);
    int j;
    for (j = (1 << 14) - first; j > whole; j -= whole)
        weights.push_back(whole);
    weights.push_back(j);
}

// Four channels of `n` pixels weighed and added, each channel apart.
inline void WeighPixels(const quint32 *pix, const int *w, int n, quint32 *sum) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    int k = 0;
    // Two pixels a step: their channels paired as 16-bit lanes, weighed and added by one madd.
    for (; k + 1 < n; k += 2) {
        const __m128i two =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(pix + k)), zero);
        const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        const __m128i weights = _mm_set1_epi32(int((quint32(w[k + 1]) << 16) | quint32(w[k])));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(paired, weights));
    }
    if (k < n) {
        const __m128i one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pix[k])), zero), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(one, _mm_set1_epi32(w[k])));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(sum), acc);
#else
    quint32 b = 0, g = 0, r = 0, a = 0;
    for (int k = 0; k < n; ++k) {
        const quint32 p = pix[k], wk = quint32(w[k]);
        b += (p & 0xff) * wk;
        g += ((p >> 8) & 0xff) * wk;
        r += ((p >> 16) & 0xff) * wk;
        a += (p >> 24) * wk;
    }
    sum[0] = b, sum[1] = g, sum[2] = r, sum[3] = a;
#endif
}

// One column weighing a pair of pixels and maybe a third (weighed 0 where there is none).
template <class Taps> inline void ThreeTapColumn(const quint32 *pixels, const Taps &t, quint32 *sum) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i two =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(pixels + t.pixel)), zero);
    const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
    __m128i acc = _mm_madd_epi16(paired, _mm_set1_epi32(t.pairWeights));
    if (t.thirdWeight) {
        const __m128i third =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixels[t.pixel + 2])), zero), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(third, _mm_set1_epi32(t.thirdWeight)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(sum), acc);
#else
    const int w[3] = {t.pairWeights & 0xffff, int(quint32(t.pairWeights) >> 16), t.thirdWeight};
    WeighPixels(pixels + t.pixel, w, t.thirdWeight ? 3 : 2, sum);
#endif
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLUMO_WIDE_RUNS 1
// Eight pair columns at once: their pixels picked out of sixteen loaded ones, channels paired
// and weighed as the one-column step does, the sums stored in column order.
template <class Taps>
__attribute__((target("avx2"))) void PairRunsAvx2(const quint32 *pixels, int from, int to, const Taps *taps,
                                                  const int *runStart, const int *runOffsets,
                                                  const int *pairWeights, quint32 *sums) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i spreadLow = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
    int x = from;
    for (; x + 8 <= to; x += 8) {
        const int r = x / 8;
        if (runStart[r] < 0) {
            for (int k = 0; k < 8; ++k)
                ThreeTapColumn(pixels, taps[x + k], sums + 4 * (x + k));
            continue;
        }
        const quint32 *from = pixels + runStart[r];
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 8));
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(runOffsets + x));
        const __m256i second = _mm256_add_epi32(first, one);
        const __m256i a =
            _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, first),
                               _mm256_permutevar8x32_epi32(high, first), _mm256_cmpgt_epi32(first, seven));
        const __m256i b =
            _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, second),
                               _mm256_permutevar8x32_epi32(high, second), _mm256_cmpgt_epi32(second, seven));
        // Per 128-bit half: columns 0 1 (4 5) in abLow, 2 3 (6 7) in abHigh, each channel of
        // the first pixel beside the same channel of the second.
        const __m256i abLow = _mm256_unpacklo_epi8(a, b);
        const __m256i abHigh = _mm256_unpackhi_epi8(a, b);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairWeights + x));
        const __m256i w04 = _mm256_permutevar8x32_epi32(w, spreadLow);
        const __m256i w15 = _mm256_permutevar8x32_epi32(w, _mm256_add_epi32(spreadLow, one));
        const __m256i w26 = _mm256_permutevar8x32_epi32(w, _mm256_add_epi32(spreadLow, _mm256_set1_epi32(2)));
        const __m256i w37 = _mm256_permutevar8x32_epi32(w, _mm256_add_epi32(spreadLow, _mm256_set1_epi32(3)));
        const __m256i s04 = _mm256_madd_epi16(_mm256_unpacklo_epi8(abLow, zero), w04);
        const __m256i s15 = _mm256_madd_epi16(_mm256_unpackhi_epi8(abLow, zero), w15);
        const __m256i s26 = _mm256_madd_epi16(_mm256_unpacklo_epi8(abHigh, zero), w26);
        const __m256i s37 = _mm256_madd_epi16(_mm256_unpackhi_epi8(abHigh, zero), w37);
        auto *out = reinterpret_cast<__m256i *>(sums + 4 * x);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(s04, s15, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(s26, s37, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(s04, s15, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(s26, s37, 0x31));
    }
    for (; x < to; ++x)
        ThreeTapColumn(pixels, taps[x], sums + 4 * x);
}

// GCC's AVX-512 headers leave the unused source of a permute undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same for sixteen columns out of thirty-two pixels.
template <class Taps>
__attribute__((target("avx512f,avx512bw"))) void
PairRunsAvx512(const quint32 *pixels, int from, int to, const Taps *taps, const int *runStart,
               const int *runOffsets, const int *pairWeights, quint32 *sums) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i spread0 = _mm512_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m512i spread1 = _mm512_add_epi32(spread0, one);
    const __m512i spread2 = _mm512_add_epi32(spread1, one);
    const __m512i spread3 = _mm512_add_epi32(spread2, one);
    int x = from;
    for (; x + 16 <= to; x += 16) {
        const int r = x / 16;
        if (runStart[r] < 0) {
            for (int k = 0; k < 16; ++k)
                ThreeTapColumn(pixels, taps[x + k], sums + 4 * (x + k));
            continue;
        }
        const quint32 *from = pixels + runStart[r];
        const __m512i low = _mm512_loadu_si512(from);
        const __m512i high = _mm512_loadu_si512(from + 16);
        const __m512i first = _mm512_loadu_si512(runOffsets + x);
        const __m512i a = _mm512_permutex2var_epi32(low, first, high);
        const __m512i b = _mm512_permutex2var_epi32(low, _mm512_add_epi32(first, one), high);
        // Per 128-bit quarter q: columns 4q, 4q+1 in abLow, 4q+2, 4q+3 in abHigh.
        const __m512i abLow = _mm512_unpacklo_epi8(a, b);
        const __m512i abHigh = _mm512_unpackhi_epi8(a, b);
        const __m512i w = _mm512_loadu_si512(pairWeights + x);
        // s0 holds columns 0 4 8 12, s1 1 5 9 13, s2 2 6 10 14, s3 3 7 11 15.
        const __m512i s0 =
            _mm512_madd_epi16(_mm512_unpacklo_epi8(abLow, zero), _mm512_permutexvar_epi32(spread0, w));
        const __m512i s1 =
            _mm512_madd_epi16(_mm512_unpackhi_epi8(abLow, zero), _mm512_permutexvar_epi32(spread1, w));
        const __m512i s2 =
            _mm512_madd_epi16(_mm512_unpacklo_epi8(abHigh, zero), _mm512_permutexvar_epi32(spread2, w));
        const __m512i s3 =
            _mm512_madd_epi16(_mm512_unpackhi_epi8(abHigh, zero), _mm512_permutexvar_epi32(spread3, w));
        const __m512i t0 = _mm512_shuffle_i32x4(s0, s1, 0x44); // 0 4 1 5
        const __m512i t1 = _mm512_shuffle_i32x4(s0, s1, 0xEE); // 8 12 9 13
        const __m512i t2 = _mm512_shuffle_i32x4(s2, s3, 0x44); // 2 6 3 7
        const __m512i t3 = _mm512_shuffle_i32x4(s2, s3, 0xEE); // 10 14 11 15
        quint32 *out = sums + 4 * x;
        _mm512_storeu_si512(out, _mm512_shuffle_i32x4(t0, t2, 0x88));
        _mm512_storeu_si512(out + 16, _mm512_shuffle_i32x4(t0, t2, 0xDD));
        _mm512_storeu_si512(out + 32, _mm512_shuffle_i32x4(t1, t3, 0x88));
        _mm512_storeu_si512(out + 48, _mm512_shuffle_i32x4(t1, t3, 0xDD));
    }
    for (; x < to; ++x)
        ThreeTapColumn(pixels, taps[x], sums + 4 * x);
}
#pragma GCC diagnostic pop
#endif

} // namespace

// The row loops below also come in an AVX2 build, picked at run time where the processor has it
// (left out in sanitizer builds, whose runtime is not ready when the resolvers run).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VELLUMO_NO_TARGET_CLONES)
#define VELLUMO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define VELLUMO_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VELLUMO_VECTOR_CLONES
#define VELLUMO_WIDE_CLONES
#endif

SmoothRowScaler::SmoothRowScaler(const QSize &source, const QSize &target)
    : m_source(source), m_target(target) {
    m_upX = target.width() >= source.width();
    m_upY = target.height() >= source.height();
    m_xPixel = SamplePoints(source.width(), target.width());
    m_yRow = SamplePoints(source.height(), target.height());
    m_xWeight = SampleWeights(source.width(), target.width(), m_upX);
    m_yWeight = SampleWeights(source.height(), target.height(), m_upY);
    if (!m_upX) {
        m_xCount.resize(size_t(target.width()));
        m_xWeightStart.resize(size_t(target.width()));
        for (int x = 0; x < target.width(); ++x) {
            const size_t before = m_xWeights.size();
            m_xWeightStart[size_t(x)] = int(before);
            SumWeights(m_xWeight[size_t(x)] & 0xffff, m_xWeight[size_t(x)] >> 16, m_xWeights);
            m_xCount[size_t(x)] = int(m_xWeights.size() - before);
        }
        PlanThreeTaps();
        int span = 1;
        for (int y = 0; y < target.height(); ++y)
            span = std::max(span, LastSourceRow(y) - FirstSourceRow(y) + 1);
        m_sumsRow.assign(size_t(span + 1), -1);
        m_rowSums.resize(size_t(span + 1));
        m_rowWeights.resize(size_t(span + 1));
        m_rowFresh.resize(size_t(span + 1));
        m_sums.resize(m_sumsRow.size() * size_t(target.width()) * 4);
        m_accumulator.resize(size_t(target.width()) * 4);
    }
    if (m_upX && m_upY)
        m_mixed.resize(size_t(source.width()) * 4);
}

void SmoothRowScaler::PlanThreeTaps() {
    if (*std::max_element(m_xCount.begin(), m_xCount.end()) > 3)
        return;
    m_threeTaps.resize(m_xCount.size());
    const int *w = m_xWeights.data();
    for (size_t x = 0; x < m_xCount.size(); ++x) {
        ThreeTaps &t = m_threeTaps[x];
        const int n = m_xCount[x];
        t.pixel = m_xPixel[x];
        t.pairWeights = int((quint32(w[1]) << 16) | quint32(w[0]));
        t.thirdWeight = n == 3 ? w[2] : 0;
        w += n;
    }
#ifdef VELLUMO_WIDE_RUNS
    if (__builtin_cpu_supports("avx512bw"))
        m_runLength = 16;
    else if (__builtin_cpu_supports("avx2"))
        m_runLength = 8;
#endif
    if (m_runLength == 0)
        return;
    const int columns = int(m_threeTaps.size());
    const int length = m_runLength;
    m_runStart.assign(size_t(columns / length), -1);
    m_runOffsets.assign(size_t(columns), 0);
    m_pairWeights.resize(size_t(columns));
    for (int x = 0; x < columns; ++x)
        m_pairWeights[size_t(x)] = m_threeTaps[size_t(x)].pairWeights;
    for (int r = 0; r < columns / length; ++r) {
        const ThreeTaps *run = m_threeTaps.data() + length * r;
        const int start = run[0].pixel;
        // Twice the run's length in pixels is loaded from its first one: they must lie in the row.
        bool fits = start + 2 * length <= m_source.width() && run[length - 1].pixel + 1 < start + 2 * length;
        for (int k = 0; k < length && fits; ++k)
            fits = run[k].thirdWeight == 0;
        if (!fits)
            continue;
        m_runStart[size_t(r)] = start;
        for (int k = 0; k < length; ++k)
            m_runOffsets[size_t(length * r + k)] = run[k].pixel - start;
    }
}

int SmoothRowScaler::LastSourceRow(int y) const {
    const int first = m_yRow[size_t(y)];
    const int w = m_yWeight[size_t(y)];
    const int last = m_upY ? first + (w > 0 ? 1 : 0) : first + SumLength(w & 0xffff, w >> 16) - 1;
    return std::min(last, m_source.height() - 1);
}

void SmoothRowScaler::ScaleRow(int y, const quint32 *firstRow, qsizetype rowStride, quint32 *out) {
    if (m_upX && m_upY)
        UpBoth(y, firstRow, rowStride, out);
    else if (m_upX)
        UpXDownY(y, firstRow, rowStride, out);
    else if (m_upY)
        DownXUpY(y, firstRow, rowStride, out);
    else
        DownBoth(y, firstRow, rowStride, out);
}

quint32 *SmoothRowScaler::SumsSlot(int sourceRow) {
    return m_sums.data() + size_t(sourceRow) % m_sumsRow.size() * size_t(m_target.width()) * 4;
}

bool SmoothRowScaler::HasSums(int sourceRow) const {
    return m_sumsRow[size_t(sourceRow) % m_sumsRow.size()] == sourceRow;
}

void SmoothRowScaler::KeepSums(int sourceRow) {
    m_sumsRow[size_t(sourceRow) % m_sumsRow.size()] = sourceRow;
}

VELLUMO_VECTOR_CLONES void SmoothRowScaler::SumColumns(const quint32 *pixels, int from, int to,
                                                       quint32 *sums) {
    if (!m_threeTaps.empty()) {
        // Every column weighs two or three pixels: a pair and a third, without a loop per column.
#ifdef VELLUMO_WIDE_RUNS
        if (m_runLength == 16) {
            PairRunsAvx512(pixels, from, to, m_threeTaps.data(), m_runStart.data(), m_runOffsets.data(),
                           m_pairWeights.data(), sums);
            return;
        }
        if (m_runLength == 8) {
            PairRunsAvx2(pixels, from, to, m_threeTaps.data(), m_runStart.data(), m_runOffsets.data(),
                         m_pairWeights.data(), sums);
            return;
        }
#endif
        for (int x = from; x < to; ++x)
            ThreeTapColumn(pixels, m_threeTaps[size_t(x)], sums + 4 * x);
        return;
    }
    for (int x = from; x < to; ++x)
        WeighPixels(pixels + m_xPixel[size_t(x)], m_xWeights.data() + m_xWeightStart[size_t(x)],
                    m_xCount[size_t(x)], sums + 4 * x);
}

const quint32 *SmoothRowScaler::RowSums(int sourceRow, const quint32 *pixels) {
    quint32 *sums = SumsSlot(sourceRow);
    if (!HasSums(sourceRow)) {
        SumColumns(pixels, 0, m_target.width(), sums);
        KeepSums(sourceRow);
    }
    return sums;
}

VELLUMO_WIDE_CLONES void SmoothRowScaler::DownBoth(int y, const quint32 *row, qsizetype stride,
                                                   quint32 *out) {
    // Each source row's horizontal sums, a sixteenth of them weighed down the column, the top
    // byte of the total kept; unsigned, as a full sum reaches 255 << 24. The source is opaque,
    // so the alpha channel comes out 255 as qRgb gives it.
    const int first = m_yRow[size_t(y)];
    const int cy = m_yWeight[size_t(y)] >> 16;
    const int yap = m_yWeight[size_t(y)] & 0xffff;
    const quint32 **sums = m_rowSums.data();
    quint32 *weights = m_rowWeights.data();
    quint8 *fresh = m_rowFresh.data();
    int rows = 0;
    auto take = [&](int weight) {
        sums[rows] = SumsSlot(first + rows);
        fresh[rows] = !HasSums(first + rows);
        weights[rows++] = quint32(weight);
    };
    take(yap);
    int j;
    for (j = (1 << 14) - yap; j > cy; j -= cy)
        take(cy);
    take(j);
    // A few hundred columns at a time, so that the rows' new sums are weighed while they are
    // still in the nearest cache.
    constexpr int kColumns = 256;
    const int width = m_target.width();
    const quint32 w0 = weights[0], w1 = weights[1];
    for (int from = 0; from < width; from += kColumns) {
        const int to = std::min(width, from + kColumns);
        for (int k = 0; k < rows; ++k)
            if (fresh[k])
                SumColumns(row + k * stride, from, to, const_cast<quint32 *>(sums[k]));
        const size_t begin = size_t(from) * 4, n = size_t(to - from) * 4;
        quint8 *__restrict o = reinterpret_cast<quint8 *>(out) + begin;
        const quint32 *__restrict s0 = sums[0] + begin;
        const quint32 *__restrict s1 = sums[1] + begin;
        // The weights add up to 1 << 14, so the last row's weight is what the others leave: one
        // product fewer, the same total (it lies below 1 << 32, so wrapping differences cancel).
        if (rows == 2) {
            for (size_t i = 0; i < n; ++i) {
                const quint32 a = s0[i] >> 4, b = s1[i] >> 4;
                o[i] = quint8(((b << 14) + (a - b) * w0) >> 24);
            }
            continue;
        }
        if (rows == 3) {
            const quint32 *__restrict s2 = sums[2] + begin;
            for (size_t i = 0; i < n; ++i) {
                const quint32 a = s0[i] >> 4, b = s1[i] >> 4, c = s2[i] >> 4;
                o[i] = quint8(((c << 14) + (a - c) * w0 + (b - c) * w1) >> 24);
            }
            continue;
        }
        quint32 *__restrict acc = m_accumulator.data() + begin;
        for (size_t i = 0; i < n; ++i)
            acc[i] = (s0[i] >> 4) * w0 + (s1[i] >> 4) * w1;
        for (int k = 2; k < rows; ++k) {
            const quint32 *__restrict sk = sums[k] + begin;
            const quint32 wk = weights[k];
            for (size_t i = 0; i < n; ++i)
                acc[i] += (sk[i] >> 4) * wk;
        }
        for (size_t i = 0; i < n; ++i)
            o[i] = quint8(acc[i] >> 24);
    }
    for (int k = 0; k < rows; ++k)
        if (fresh[k])
            KeepSums(first + k);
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

VELLUMO_VECTOR_CLONES void SmoothRowScaler::DownXUpY(int y, const quint32 *row, qsizetype stride,
                                                     quint32 *out) {
    const int first = m_yRow[size_t(y)];
    const int yap = m_yWeight[size_t(y)];
    const quint32 *__restrict top = RowSums(first, row);
    const size_t n = m_accumulator.size();
    quint32 *__restrict acc = m_accumulator.data();
    if (yap > 0) {
        const quint32 *__restrict bottom = RowSums(first + 1, row + stride);
        for (size_t i = 0; i < n; ++i)
            acc[i] = (top[i] * quint32(256 - yap) + bottom[i] * quint32(yap)) >> 8;
    } else {
        std::copy(top, top + n, acc);
    }
    for (int x = 0; x < m_target.width(); ++x)
        out[x] = qRgb(int(acc[4 * x + 2] >> 14), int(acc[4 * x + 1] >> 14), int(acc[4 * x] >> 14));
}

VELLUMO_VECTOR_CLONES void SmoothRowScaler::UpBoth(int y, const quint32 *row, qsizetype stride,
                                                   quint32 *out) {
    // Top and bottom neighbours mixed first, then left and right, each channel apart.
    const int yap = m_yWeight[size_t(y)];
    const quint8 *mixed = reinterpret_cast<const quint8 *>(row);
    if (yap > 0) {
        const quint8 *__restrict t = reinterpret_cast<const quint8 *>(row);
        const quint8 *__restrict b = reinterpret_cast<const quint8 *>(row + stride);
        quint8 *__restrict m = m_mixed.data();
        const size_t n = m_mixed.size();
        for (size_t i = 0; i < n; ++i)
            m[i] = quint8((t[i] * (256 - yap) + b[i] * yap) >> 8);
        mixed = m_mixed.data();
    }
    for (int x = 0; x < m_target.width(); ++x) {
        const quint8 *l = mixed + 4 * m_xPixel[size_t(x)];
        const int xap = m_xWeight[size_t(x)];
        if (xap > 0) {
#ifdef __SSE2__
            // Left and right channels interleaved, weighed and added in one madd.
            const __m128i zero = _mm_setzero_si128();
            const __m128i lr = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(l)), zero);
            const __m128i paired = _mm_unpacklo_epi16(lr, _mm_srli_si128(lr, 8));
            __m128i v =
                _mm_madd_epi16(paired, _mm_set1_epi32(int((quint32(xap) << 16) | quint32(256 - xap))));
            v = _mm_srli_epi32(v, 8);
            v = _mm_packs_epi32(v, v);
            out[x] = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
#else
            quint32 p = 0;
            for (int c = 0; c < 4; ++c)
                p |= quint32(((l[c] * (256 - xap) + l[c + 4] * xap) >> 8) & 0xff) << (8 * c);
            out[x] = p;
#endif
        } else {
            out[x] = quint32(l[0]) | quint32(l[1]) << 8 | quint32(l[2]) << 16 | quint32(l[3]) << 24;
        }
    }
}

} // namespace photos
