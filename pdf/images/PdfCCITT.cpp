/*
 * Encodes black-and-white bitmaps as CCITT fax data in three modes. Mode 31 is one-dimensional run
 * codes. Mode 32 codes every kTwoDimensionalK-th row one-dimensionally and the rows between
 * two-dimensionally. Mode 42 is purely two-dimensional. CompressImage picks the mode and sink, and
 * Execute turns the picture into packed rows where a 1 bit is black, then calls Begin, one
 * EncodeRow per row, and Finish. Codes are packed most significant bit first into m_byte and full
 * bytes gather in m_buffer, which is written to the sink at 64 KiB and at Finish. m_reference
 * holds the previous row and starts all white.
 */
#include "pdf/images/PdfCCITT.h"

#include "platform/Exception.h"

#include <algorithm>
#include <array>

namespace pdf {
namespace {

// PutBits writes the low `length` bits of code, starting from the highest of them.
struct TableEntry {
    std::uint8_t length; // bits
    std::uint16_t code;  // right-aligned
    std::uint16_t run;
};

// A code written as its bit string, so the tables read like the recommendation's.
constexpr TableEntry C(const char *bits, int run) {
    std::uint8_t n = 0;
    std::uint16_t v = 0;
    for (; bits[n]; ++n)
        v = std::uint16_t((v << 1) | (bits[n] == '1' ? 1 : 0));
    return {n, v, std::uint16_t(run)};
}

// clang-format off
// Terminating codes, runs 0 to 63.
constexpr TableEntry kWhiteTerm[64] = {
    C("00110101", 0), C("000111", 1), C("0111", 2), C("1000", 3),
    C("1011", 4), C("1100", 5), C("1110", 6), C("1111", 7),
    C("10011", 8), C("10100", 9), C("00111", 10), C("01000", 11),
    C("001000", 12), C("000011", 13), C("110100", 14), C("110101", 15),
    C("101010", 16), C("101011", 17), C("0100111", 18), C("0001100", 19),
    C("0001000", 20), C("0010111", 21), C("0000011", 22), C("0000100", 23),
    C("0101000", 24), C("0101011", 25), C("0010011", 26), C("0100100", 27),
    C("0011000", 28), C("00000010", 29), C("00000011", 30), C("00011010", 31),
    C("00011011", 32), C("00010010", 33), C("00010011", 34), C("00010100", 35),
    C("00010101", 36), C("00010110", 37), C("00010111", 38), C("00101000", 39),
    C("00101001", 40), C("00101010", 41), C("00101011", 42), C("00101100", 43),
    C("00101101", 44), C("00000100", 45), C("00000101", 46), C("00001010", 47),
    C("00001011", 48), C("01010010", 49), C("01010011", 50), C("01010100", 51),
    C("01010101", 52), C("00100100", 53), C("00100101", 54), C("01011000", 55),
    C("01011001", 56), C("01011010", 57), C("01011011", 58), C("01001010", 59),
    C("01001011", 60), C("00110010", 61), C("00110011", 62), C("00110100", 63),
};

constexpr TableEntry kBlackTerm[64] = {
    C("0000110111", 0), C("010", 1), C("11", 2), C("10", 3),
    C("011", 4), C("0011", 5), C("0010", 6), C("00011", 7),
    C("000101", 8), C("000100", 9), C("0000100", 10), C("0000101", 11),
    C("0000111", 12), C("00000100", 13), C("00000111", 14), C("000011000", 15),
    C("0000010111", 16), C("0000011000", 17), C("0000001000", 18), C("00001100111", 19),
    C("00001101000", 20), C("00001101100", 21), C("00000110111", 22), C("00000101000", 23),
    C("00000010111", 24), C("00000011000", 25), C("000011001010", 26), C("000011001011", 27),
    C("000011001100", 28), C("000011001101", 29), C("000001101000", 30), C("000001101001", 31),
    C("000001101010", 32), C("000001101011", 33), C("000011010010", 34), C("000011010011", 35),
    C("000011010100", 36), C("000011010101", 37), C("000011010110", 38), C("000011010111", 39),
    C("000001101100", 40), C("000001101101", 41), C("000011011010", 42), C("000011011011", 43),
    C("000001010100", 44), C("000001010101", 45), C("000001010110", 46), C("000001010111", 47),
    C("000001100100", 48), C("000001100101", 49), C("000001010010", 50), C("000001010011", 51),
    C("000000100100", 52), C("000000110111", 53), C("000000111000", 54), C("000000100111", 55),
    C("000000101000", 56), C("000001011000", 57), C("000001011001", 58), C("000000101011", 59),
    C("000000101100", 60), C("000001011010", 61), C("000001100110", 62), C("000001100111", 63),
};

// Make-up codes, runs 64 to 1728 in steps of 64.
constexpr TableEntry kWhiteMakeUp[27] = {
    C("11011", 64), C("10010", 128), C("010111", 192), C("0110111", 256),
    C("00110110", 320), C("00110111", 384), C("01100100", 448), C("01100101", 512),
    C("01101000", 576), C("01100111", 640), C("011001100", 704), C("011001101", 768),
    C("011010010", 832), C("011010011", 896), C("011010100", 960), C("011010101", 1024),
    C("011010110", 1088), C("011010111", 1152), C("011011000", 1216), C("011011001", 1280),
    C("011011010", 1344), C("011011011", 1408), C("010011000", 1472), C("010011001", 1536),
    C("010011010", 1600), C("011000", 1664), C("010011011", 1728),
};

constexpr TableEntry kBlackMakeUp[27] = {
    C("0000001111", 64), C("000011001000", 128), C("000011001001", 192), C("000001011011", 256),
    C("000000110011", 320), C("000000110100", 384), C("000000110101", 448), C("0000001101100", 512),
    C("0000001101101", 576), C("0000001001010", 640), C("0000001001011", 704), C("0000001001100", 768),
    C("0000001001101", 832), C("0000001110010", 896), C("0000001110011", 960), C("0000001110100", 1024),
    C("0000001110101", 1088), C("0000001110110", 1152), C("0000001110111", 1216), C("0000001010010", 1280),
    C("0000001010011", 1344), C("0000001010100", 1408), C("0000001010101", 1472), C("0000001011010", 1536),
    C("0000001011011", 1600), C("0000001100100", 1664), C("0000001100101", 1728),
};

// Extended make-up codes shared by both colours, runs 1792 to 2560.
constexpr TableEntry kExtendedMakeUp[13] = {
    C("00000001000", 1792), C("00000001100", 1856), C("00000001101", 1920), C("000000010010", 1984),
    C("000000010011", 2048), C("000000010100", 2112), C("000000010101", 2176), C("000000010110", 2240),
    C("000000010111", 2304), C("000000011100", 2368), C("000000011101", 2432), C("000000011110", 2496),
    C("000000011111", 2560),
};
// clang-format on

constexpr TableEntry kEol = C("000000000001", 0);
constexpr TableEntry kHorizontal = C("001", 0);
constexpr TableEntry kPass = C("0001", 0);
// Vertical mode for b1 - a1 = -3 .. 3: VR3, VR2, VR1, V0, VL1, VL2, VL3.
constexpr TableEntry kVertical[7] = {
    C("0000011", 0), C("000011", 0), C("011", 0), C("1", 0), C("010", 0), C("000010", 0), C("0000010", 0),
};

// Leading 0 bits of each byte value, most significant bit first.
constexpr std::array<std::uint8_t, 256> MakeLeadingZeros() {
    // For example, 0x10 gives 3 and 0 gives 8.
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        while (n < 8 && !(v & (0x80 >> n)))
            ++n;
        t[std::size_t(v)] = std::uint8_t(n);
    }
    return t;
}
constexpr auto kLeadingZeros = MakeLeadingZeros();

// Bit 7 of each byte is the leftmost pixel. For example, x = 10 reads byte 1 at mask 0x20.
inline bool PixelIsBlack(const std::uint8_t *row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Checked only between rows, so the buffer can pass this by one row's codes.
constexpr int kFlushSize = 64 * 1024;

} // namespace

// The value is the K entry that goes into the image's decode parameters.
int TVCCITTCompression::KParameter(TCCITT mode) {
    switch (mode) {
    case TCCITT::CCITT31D:
        return 0;
    case TCCITT::CCITT32D:
        return kTwoDimensionalK;
    case TCCITT::CCITT42D:
        return -1;
    }
    // This is reached only for a value outside the three enumerators.
    return -1;
}

// Rows are packed at (width + 7) / 8 bytes, so a width of 10 gives 2 bytes. The 6 spare bits of
// the last byte are never coded, because FindDiff stops at m_width.
std::vector<std::uint8_t> TVCCITTCompression::BlackRows(const QImage &bitmap, int *rowLength) {
    if (bitmap.format() != QImage::Format_Mono && bitmap.format() != QImage::Format_MonoLSB)
        throw platform::Exception("Incorrect image format.");
    // MonoLSB is converted so that bits run most significant first, as PixelIsBlack and FindDiff
    // expect.
    const QImage mono =
        bitmap.format() == QImage::Format_Mono ? bitmap : bitmap.convertToFormat(QImage::Format_Mono);
    // Which index is white: the lighter palette colour; without a palette, index 1 (the usual
    // black-and-white palette is black, white).
    const QList<QRgb> palette = mono.colorTable();
    bool indexOneIsWhite = true;
    // With a palette of white then black, qGray(white) > qGray(black), so the bytes are kept and 1
    // bits stay black. With black then white, or with no palette, every byte is inverted.
    if (palette.size() >= 2 && qGray(palette[0]) > qGray(palette[1]))
        indexOneIsWhite = false;
    const int width = mono.width();
    const int length = (width + 7) / 8;
    *rowLength = length;
    std::vector<std::uint8_t> rows(std::size_t(length) * std::size_t(mono.height()));
    for (int y = 0; y < mono.height(); ++y) {
        const std::uint8_t *src = mono.constScanLine(y);
        std::uint8_t *dst = rows.data() + std::size_t(y) * std::size_t(length);
        for (int i = 0; i < length; ++i)
            dst[i] = indexOneIsWhite ? std::uint8_t(~src[i]) : src[i];
    }
    return rows;
}

// Any mode number other than 31 or 32 selects the pure two-dimensional mode.
void TVCCITTCompression::CompressImage(const QImage &graphic, int modeNumber, ByteSink *output) {
    if (graphic.format() != QImage::Format_Mono && graphic.format() != QImage::Format_MonoLSB)
        throw platform::Exception("Image format must be B/W.");
    switch (modeNumber) {
    case 31:
        m_mode = TCCITT::CCITT31D;
        break;
    case 32:
        m_mode = TCCITT::CCITT32D;
        break;
    default:
        m_mode = TCCITT::CCITT42D;
        break;
    }
    m_output = output;
    Execute(graphic);
}

void TVCCITTCompression::Execute(const QImage &bitmap) {
    if (!m_output)
        throw platform::Exception("Output stream is empty.");
    int length = 0;
    const std::vector<std::uint8_t> rows = BlackRows(bitmap, &length);
    // BlackRows runs first, so a non-mono picture throws even when it is empty. An empty picture
    // writes nothing, not even the end block.
    if (bitmap.width() == 0 || bitmap.height() == 0)
        return;
    // Begin resets all coding state, so one coder can encode several pictures.
    Begin(m_mode, bitmap.width(), m_output);
    for (int y = 0; y < bitmap.height(); ++y)
        EncodeRow(rows.data() + std::size_t(y) * std::size_t(length));
    Finish();
}

void TVCCITTCompression::Begin(TCCITT mode, int width, ByteSink *output) {
    if (!output)
        throw platform::Exception("Output stream is empty.");
    m_output = output;
    m_mode = mode;
    m_width = width;
    m_rowLength = (width + 7) / 8;
    m_rowIndex = 0;
    m_byte = 0;
    m_freeBits = 8;
    // An all-zero reference is an all-white line, which is what the first two-dimensional row is
    // coded against.
    m_reference.assign(std::size_t(m_rowLength), 0);
    m_buffer.clear();
}

void TVCCITTCompression::EncodeRow(const std::uint8_t *row) {
    switch (m_mode) {
    case TCCITT::CCITT31D:
        Encode1DRow(row);
        break;
    case TCCITT::CCITT32D: {
        // EOL, then the tag bit: 1 for a one-dimensional row, 0 for a two-dimensional one
        const bool oneDimensional = m_rowIndex % kTwoDimensionalK == 0;
        PutBits(kEol.code, kEol.length);
        PutBits(oneDimensional ? 1 : 0, 1);
        if (oneDimensional)
            Encode1DRow(row);
        else
            Encode2DRow(row, m_reference.data());
        break;
    }
    case TCCITT::CCITT42D:
        Encode2DRow(row, m_reference.data());
        break;
    }
    if (is2DEncoding())
        std::copy(row, row + m_rowLength, m_reference.begin());
    ++m_rowIndex;
    if (m_buffer.size() >= kFlushSize)
        flushBuffer();
}

void TVCCITTCompression::Finish() {
    // Two EOL codes close a pure two-dimensional stream; the other modes end without them.
    if (m_mode == TCCITT::CCITT42D) {
        // end-of-facsimile block
        PutBits(kEol.code, kEol.length);
        PutBits(kEol.code, kEol.length);
    }
    // The last partial byte is padded with zero bits.
    FlushBits();
    flushBuffer();
}

// For example, with byte 0xF0, width 8 and FindDiff(row, 0, true), the byte is complemented to
// 0x0F, which has 4 leading zeros, so the result is 4. Shifting by offset drops the pixels before
// pos, and capping at 8 - offset keeps the zeros shifted in from the right from counting.
int TVCCITTCompression::FindDiff(const std::uint8_t *row, int position, bool black) const {
    // The first position >= position whose colour is not `black`, or the row's end: a byte at a
    // time with the leading-zeros table (ones are counted as the zeros of the complement).
    int pos = position;
    while (pos < m_width) {
        const int offset = pos & 7;
        std::uint8_t v = row[pos >> 3];
        if (black)
            v = std::uint8_t(~v);
        const int run = std::min<int>(kLeadingZeros[std::uint8_t(v << offset)], 8 - offset);
        pos += run;
        if (run < 8 - offset)
            break;
    }
    // The clamp is needed because padding bits in the last byte can carry pos past m_width.
    return std::min(pos, m_width);
}

// Runs alternate starting with white, so a row that begins black first emits a white run of 0. An
// all-black 8-pixel row gives white 0, then black 8.
void TVCCITTCompression::Encode1DRow(const std::uint8_t *row) {
    int a = 0;
    bool black = false;
    do {
        const int next = FindDiff(row, a, black);
        PutSpan(next - a, black);
        a = next;
        black = !black;
    } while (a < m_width);
}

void TVCCITTCompression::Encode2DRow(const std::uint8_t *row, const std::uint8_t *reference) {
    // a0 starts as an imaginary white pixel before the row (position -1).
    int a0 = -1;
    bool black = false; // colour of the pixel at a0
    for (;;) {
        const int a1 = FindDiff(row, a0 + 1, black);
        // b1: first changing element right of a0 whose colour is opposite to a0's
        const int p = a0 + 1;
        const bool referenceBefore = p > 0 && p <= m_width && PixelIsBlack(reference, p - 1);
        int b1;
        if (p >= m_width)
            b1 = m_width;
        else if (referenceBefore == black)
            b1 = FindDiff(reference, p, black);
        else
            b1 = FindDiff(reference, FindDiff(reference, p, !black), black);
        const int b2 = FindDiff(reference, b1, !black);

        // In pass mode b2 lies left of a1. a0 moves under b2 and keeps its colour.
        if (b2 < a1) {
            PutBits(kPass.code, kPass.length);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            // The index is 3 + (b1 - a1). For example, a1 two pixels right of b1 gives index 1,
            // the VR2 entry.
            const TableEntry &v = kVertical[3 + (b1 - a1)];
            PutBits(v.code, v.length);
            a0 = a1;
            black = !black;
        } else {
            const int a2 = FindDiff(row, a1, !black);
            PutBits(kHorizontal.code, kHorizontal.length);
            // At the row start a0 is -1, and max(a0, 0) makes the first run count from pixel 0.
            // For example, a0 = -1 and a1 = 5 give a white run of 5.
            PutSpan(a1 - std::max(a0, 0), black);
            PutSpan(a2 - a1, !black);
            a0 = a2;
        }
        if (a0 >= m_width)
            break;
    }
}

// Runs of 2624 or more first take 2560-pixel codes. Then the remainder's multiple of 64 takes a
// make-up code, the colour's own up to 1728 or the extended table from 1792, and a terminating
// code covers 0 to 63. For example, black 3000 gives 2560, then 384 (m = 6), then 56.
void TVCCITTCompression::PutSpan(int run, bool black) {
    const TableEntry *term = black ? kBlackTerm : kWhiteTerm;
    const TableEntry *makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
    while (run >= 2624) {
        const TableEntry &e = kExtendedMakeUp[12];
        PutBits(e.code, e.length);
        run -= 2560;
    }
    if (run >= 64) {
        const int m = run / 64; // 1 .. 40
        const TableEntry &e = m <= 27 ? makeUp[m - 1] : kExtendedMakeUp[m - 28];
        PutBits(e.code, e.length);
        run -= m * 64;
    }
    PutBits(term[run].code, term[run].length);
}

// For example, with 3 free bits and a 5-bit code 10110, the top 3 bits (101) complete the byte.
// The low 2 bits (10) then open the next byte as 0x80 with 6 bits free.
void TVCCITTCompression::PutBits(std::uint32_t bits, int length) {
    while (length > m_freeBits) {
        // fill the byte with the code's high bits and start the next one
        length -= m_freeBits;
        m_byte |= (bits >> length) & ((1u << m_freeBits) - 1);
        m_buffer.append(char(m_byte));
        m_byte = 0;
        m_freeBits = 8;
    }
    m_freeBits -= length;
    m_byte |= (bits & ((1u << length) - 1)) << m_freeBits;
    if (m_freeBits == 0) {
        m_buffer.append(char(m_byte));
        m_byte = 0;
        m_freeBits = 8;
    }
}

// The unused low bits stay zero.
void TVCCITTCompression::FlushBits() {
    if (m_freeBits != 8) {
        m_buffer.append(char(m_byte));
        m_byte = 0;
        m_freeBits = 8;
    }
}

// The buffer is emptied after each write, so the next bytes start a fresh chunk.
void TVCCITTCompression::flushBuffer() {
    if (!m_buffer.isEmpty())
        m_output->Write(m_buffer);
    m_buffer.clear();
}

} // namespace pdf
