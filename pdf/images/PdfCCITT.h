#pragma once
// CCITT fax coding of 1-bit pictures: ITU-T T.4 one-dimensional (Group 3), T.4 two-dimensional
// and T.6 (Group 4), as the CCITTFaxDecode filter reads them.
#include "pdf/objects/ByteSink.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

namespace pdf {

enum class TCCITT : std::uint8_t { CCITT31D, CCITT32D, CCITT42D };

class TVCCITTCompression {
public:
    // In T.4 two-dimensional coding every K-th row is coded one-dimensionally, the others against
    // the row above; /K of the image says the same.
    static constexpr int kTwoDimensionalK = 4;
    // The /K that a stream of this mode must declare.
    static int KParameter(TCCITT mode);

    // Mode number 31, 32 or 42; the picture must have one bit per pixel.
    void CompressImage(const QImage &graphic, int modeNumber, ByteSink *output);
    void Execute(const QImage &bitmap);

    // Row-level interface: rows of (width + 7) / 8 bytes, most significant bit first, 1 = black.
    void Begin(TCCITT mode, int width, ByteSink *output);
    void EncodeRow(const std::uint8_t *row);
    void Finish();

    // Rows of a 1-bit picture as 1 = black: the palette decides which index is white.
    static std::vector<std::uint8_t> BlackRows(const QImage &bitmap, int *rowLength);

private:
    bool is2DEncoding() const { return m_mode != TCCITT::CCITT31D; }
    void Encode1DRow(const std::uint8_t *row);
    void Encode2DRow(const std::uint8_t *row, const std::uint8_t *reference);
    int FindDiff(const std::uint8_t *row, int position, bool black) const;
    void PutSpan(int run, bool black);
    void PutBits(std::uint32_t bits, int length);
    void FlushBits();
    void flushBuffer();

    ByteSink *m_output = nullptr;
    TCCITT m_mode = TCCITT::CCITT42D;
    int m_width = 0;
    int m_rowLength = 0;
    std::int64_t m_rowIndex = 0;
    std::uint32_t m_byte = 0;
    int m_freeBits = 8;
    std::vector<std::uint8_t> m_reference;
    QByteArray m_buffer;
};

} // namespace pdf
