#pragma once
// QImage's smooth scaling of an opaque RGB32 picture (Qt::SmoothTransformation), one output row
// at a time: each output row is made from a few source rows only, so a large picture can be
// scaled while it streams through. The rows hold exactly the pixels QImage::scaled gives.
#include <QSize>
#include <QtGlobal>

#include <vector>

namespace photos {

class SmoothRowScaler {
public:
    SmoothRowScaler(const QSize &source, const QSize &target);

    // The source rows output row y reads: first to last, inclusive.
    int FirstSourceRow(int y) const { return m_yRow[size_t(y)]; }
    int LastSourceRow(int y) const;

    // Writes output row y. firstRow points at source row FirstSourceRow(y); the following
    // source rows follow it `rowStride` pixels apart. Rows are asked for in order.
    void ScaleRow(int y, const quint32 *firstRow, qsizetype rowStride, quint32 *out);

private:
    void DownBoth(int y, const quint32 *row, qsizetype stride, quint32 *out);
    void UpXDownY(int y, const quint32 *row, qsizetype stride, quint32 *out) const;
    void DownXUpY(int y, const quint32 *row, qsizetype stride, quint32 *out);
    void UpBoth(int y, const quint32 *row, qsizetype stride, quint32 *out);
    // The horizontal sums of source row `sourceRow` (four channels per output column),
    // computed once per source row.
    const quint32 *RowSums(int sourceRow, const quint32 *pixels);
    // The sums of columns [from, to) of one source row into its sums slot.
    void SumColumns(const quint32 *pixels, int from, int to, quint32 *sums);
    quint32 *SumsSlot(int sourceRow);
    bool HasSums(int sourceRow) const;
    void KeepSums(int sourceRow);
    void PlanThreeTaps();

    QSize m_source, m_target;
    bool m_upX = false, m_upY = false;
    std::vector<int> m_xPixel, m_xWeight; // first source pixel and weights of each output column
    std::vector<int> m_yRow, m_yWeight;   // first source row and weights of each output row
    // Reducing across: the weights of each column's pixels, one after the other.
    std::vector<int> m_xCount, m_xWeights, m_xWeightStart;
    // The same where no column weighs more than three pixels: a pair and maybe a third.
    struct ThreeTaps {
        int pixel, pairWeights, thirdWeight;
    };
    std::vector<ThreeTaps> m_threeTaps;
    // Runs of m_runLength columns (16 with AVX-512, 8 with AVX2, 0: none) that read only pairs
    // from twice as many pixels starting at one pixel: that pixel (or -1 where the run must go
    // column by column) and each column's first pixel from it.
    std::vector<int> m_runStart, m_runOffsets, m_pairWeights;
    int m_runLength = 0;
    // Source rows' horizontal sums, a few rows kept.
    std::vector<quint32> m_sums;
    std::vector<int> m_sumsRow;
    std::vector<quint32> m_accumulator;
    std::vector<const quint32 *> m_rowSums; // the rows one output row weighs
    std::vector<quint32> m_rowWeights;
    std::vector<quint8> m_rowFresh;
    std::vector<quint8> m_mixed;
};

} // namespace photos
