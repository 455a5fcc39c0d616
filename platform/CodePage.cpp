/*
 * Converts between UTF-16 and the windows-1250 and windows-1252 single-byte pages. The included
 * tables give only each page's upper half, bytes 0x80 to 0xFF. Byte-to-character reads those
 * tables directly. Character-to-byte uses a reverse table with one slot for each of the 65536
 * UTF-16 units, built once per page on first use. A zero table entry maps its byte to the code
 * point of the same value, in both directions.
 */
#include "platform/CodePage.h"

#include <array>

namespace platform {
namespace {
#include "platform/CodePageTables.inc"

// Any page other than Cp1250 uses the 1252 table.
const char16_t *upperHalf(CodePage page) { return page == CodePage::Cp1250 ? kCp1250Upper : kCp1252Upper; }

struct ReverseTable {
    std::array<short, 0x10000> byteOf{};
    explicit ReverseTable(const char16_t *upper) {
        // -1 marks a unit the page cannot hold; the ASCII half and the table then fill in bytes 0
        // to 255.
        byteOf.fill(-1);
        for (int b = 0; b < 0x80; ++b)
            byteOf[b] = static_cast<short>(b);
        for (int i = 0; i < 128; ++i) {
            char16_t ch = upper[i] ? upper[i] : static_cast<char16_t>(0x80 + i);
            byteOf[ch] = static_cast<short>(0x80 + i);
        }
    }
};

const ReverseTable &reverse(CodePage page) {
    // Function-local statics are built on first use of each page, and C++ guarantees they are
    // initialised only once.
    static const ReverseTable t1250(kCp1250Upper);
    static const ReverseTable t1252(kCp1252Upper);
    return page == CodePage::Cp1250 ? t1250 : t1252;
}
} // namespace

// Every char16_t value is a valid index into the 65536-entry table, so no range check is needed.
int CharToCodePageByte(char16_t ch, CodePage page) { return reverse(page).byteOf[ch]; }

char16_t CodePageByteToChar(unsigned char byte, CodePage page) {
    if (byte < 0x80)
        return byte;
    char16_t ch = upperHalf(page)[byte - 0x80];
    return ch ? ch : static_cast<char16_t>(byte);
}

QByteArray ToCodePage(const QString &text, CodePage page, bool *lossless) {
    const ReverseTable &t = reverse(page);
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t ch = text.at(i).unicode();
        int b = t.byteOf[ch];
        if (b < 0) {
            ok = false;
            b = '?';
            // A surrogate pair becomes a single '?'. For example, U+1F600 (two UTF-16 units)
            // yields one byte, while a lone surrogate yields '?' on its own.
            if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i; // one replacement for one character
        }
        out.append(static_cast<char>(b));
    }
    if (lossless)
        *lossless = ok;
    return out;
}

QString FromCodePage(const QByteArray &bytes, CodePage page) {
    QString out;
    // Each byte becomes exactly one UTF-16 unit, so the result is sized once up front.
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(CodePageByteToChar(static_cast<unsigned char>(bytes[i]), page));
    return out;
}

int CodePageOfCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    // Any charset number not listed above, 0 included, gives 0.
    default:
        return 0;
    }
}

} // namespace platform
