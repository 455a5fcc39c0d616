/*
 * Implements the stream filters: Flate through zlib and LZW through its own code table on whole
 * byte arrays, and ASCIIHex, ASCII85 and RunLength as decoders that read from a position up to
 * their end marker. Every decoder writes through append and makeRoom, so each output byte is
 * charged to a TDecodeBudget before the buffer grows. The device entry points run the marked
 * decoders through throughDevice, which reads the rest of the input and decodes it in memory. It
 * then writes the result and moves the input back to just past the bytes used. DecodeWithFilter
 * and LoadUnFlateLZW pick a decoder by the lower-cased filter name.
 */
#include "pdf/filters/PdfFilters.h"

#include "pdf/objects/PdfTypes.h"
#include "platform/Exception.h"

#include <QIODevice>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace pdf {
namespace {

// Shows the offending byte as two lower-case hex digits, so 0x7B gives "Illegal character <7b>".
[[noreturn]] void illegalCharacter(unsigned char b) {
    static const char hex[] = "0123456789abcdef";
    QString text = QStringLiteral("Illegal character <");
    text += QLatin1Char(hex[b >> 4]);
    text += QLatin1Char(hex[b & 15]);
    text += QLatin1Char('>');
    throw platform::Exception(text);
}

// A NUL byte counts as blank too, so the text decoders skip it like white space.
bool isBlank(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\f' || c == '\0';
}

void put(QIODevice &out, const char *data, qint64 size) {
    // A short write is an error, not a partial result.
    if (out.write(data, size) != size)
        throw platform::Exception(QStringLiteral("Cannot write decoded stream data"));
}

// Next byte from pos that is not blank; false at the end of the input.
bool nextNonBlank(const QByteArray &in, qsizetype &pos, char &c) {
    while (pos < in.size()) {
        c = in[pos++];
        if (!isBlank(c))
            return true;
    }
    return false;
}

// Counts `size` more bytes against the budget and makes room for them. The buffer doubles as it
// grows, but never past what the budget still allows: a stream refused at the limit has held no
// more than the limit, and the last doubling never reaches twice that.
void makeRoom(QByteArray &out, qint64 size, TDecodeBudget &budget) {
    // Charging first means a refused append leaves out unchanged.
    budget.Take(size);
    const qint64 need = out.size() + size;
    if (need <= out.capacity())
        return;
    // E.g. limit 100, out holding 10 bytes at capacity 10, 5 more: Take leaves 85, need is 15,
    // most is 100, and the new capacity is min(max(15, 20), 100) = 20.
    const qint64 most = need + budget.Left();
    out.reserve(static_cast<qsizetype>(std::min(std::max<qint64>(need, qint64(out.capacity()) * 2), most)));
}

void append(QByteArray &out, const char *data, qint64 size, TDecodeBudget &budget) {
    makeRoom(out, size, budget);
    out.append(data, static_cast<qsizetype>(size));
}

// The decoders that read from a position up to their end marker: each appends to out and leaves
// pos after the last byte it used.
using MarkedDecoder = void (*)(const QByteArray &, qsizetype &, QByteArray &, TDecodeBudget &);

// Reads digits in pairs; an odd last digit before '>' or the end is padded with 0, so "7>" gives
// the byte 0x70. A non-digit throws, with the bytes decoded before it already in out.
void asciiHex(const QByteArray &in, qsizetype &pos, QByteArray &out, TDecodeBudget &budget) {
    for (;;) {
        char first = 0, second = 0;
        if (!nextNonBlank(in, pos, first) || first == '>')
            return;
        bool last = false;
        if (!nextNonBlank(in, pos, second) || second == '>') {
            second = '0';
            last = true;
        }
        const int hi = HexDigitValue(first);
        if (hi < 0)
            illegalCharacter(static_cast<unsigned char>(first));
        const int lo = HexDigitValue(second);
        if (lo < 0)
            illegalCharacter(static_cast<unsigned char>(second));
        const char b = static_cast<char>(hi * 16 + lo);
        append(out, &b, 1, budget);
        if (last)
            return;
    }
}

// 'z' is taken only at the start of a group and stands for four zero bytes. A short last group is
// padded with 'u' (digit 84) and keeps count - 1 bytes, so two characters before '~' or the end
// give one byte.
void ascii85(const QByteArray &in, qsizetype &pos, QByteArray &out, TDecodeBudget &budget) {
    for (;;) {
        char c = 0;
        if (!nextNonBlank(in, pos, c) || c == '~')
            return;
        if (c == 'z') {
            append(out, "\0\0\0\0", 4, budget);
            continue;
        }
        if (c < '!' || c > 'u')
            illegalCharacter(static_cast<unsigned char>(c));
        std::array<char, 5> group{c, 'u', 'u', 'u', 'u'};
        int count = 1;
        bool ended = false;
        while (count < 5) {
            if (!nextNonBlank(in, pos, c) || c == '~') {
                ended = true;
                break;
            }
            if (c < '!' || c > 'u')
                illegalCharacter(static_cast<unsigned char>(c));
            group[static_cast<std::size_t>(count++)] = c;
        }
        // Base-85 digits, most significant first: each character minus '!' is one digit.
        std::uint32_t value = 0;
        for (char d : group)
            value = value * 85u + static_cast<std::uint32_t>(d - '!');
        const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        if (!ended) {
            append(out, bytes, 4, budget);
            continue;
        }
        // A lone character before the end gives no byte.
        if (count > 1)
            append(out, bytes, count - 1, budget);
        return;
    }
}

// A length byte of 0 to 127 copies the next length + 1 bytes, and 129 to 255 repeats the next byte
// 257 - length times (254 gives three copies). 128 ends the data.
void runLength(const QByteArray &in, qsizetype &pos, QByteArray &out, TDecodeBudget &budget) {
    while (pos < in.size()) {
        const int length = static_cast<unsigned char>(in[pos++]);
        if (length == 128)
            return;
        if (length > 128) {
            // A run length with no byte after it ends the decoding without an error.
            if (pos >= in.size())
                return;
            const int count = 257 - length;
            makeRoom(out, count, budget);
            out.append(count, in[pos++]);
        } else {
            // A literal run cut short by the end of the input keeps the bytes that are there and
            // stops.
            const qsizetype have = std::min<qsizetype>(length + 1, in.size() - pos);
            append(out, in.constData() + pos, have, budget);
            pos += have;
            if (have < length + 1)
                return;
        }
    }
}

// A decoder above run on a device: the rest of the input from its position; what was decoded
// before a bad byte is written too.
void throughDevice(QIODevice &in, QIODevice &out, MarkedDecoder decode) {
    // used counts from 0 within rest, so start + used is the input position just after the last
    // byte read; a sequential device cannot seek back and stays wherever readAll left it.
    const qint64 start = in.pos();
    const QByteArray rest = in.readAll();
    qsizetype used = 0;
    QByteArray decoded;
    // A fresh budget per call, with the default limit of one stream.
    TDecodeBudget budget;
    const auto finish = [&] {
        if (!in.isSequential())
            in.seek(start + used);
        put(out, decoded.constData(), decoded.size());
    };
    // On an exception the partial output is still written and the input repositioned before the
    // exception goes on.
    try {
        decode(rest, used, decoded, budget);
    } catch (const platform::Exception &) {
        finish();
        throw;
    }
    finish();
}

// The decoder of a filter that reads up to its end marker, by lower-case filter name; null for others.
MarkedDecoder markedDecoder(const QByteArray &name) {
    // Matching by contains also accepts a name with a leading slash or other text around it.
    if (name.contains("asciihexdecode"))
        return asciiHex;
    if (name.contains("ascii85decode"))
        return ascii85;
    if (name.contains("runlengthdecode"))
        return runLength;
    return nullptr;
}

} // namespace

// 268435456 gives "256 MB" and 1000 gives "1000 B"; zero, as a whole multiple, gives "0 MB".
QString SizeLimitText(qint64 limit) {
    return limit % (1024 * 1024) == 0 ? QString::number(limit / (1024 * 1024)) + QStringLiteral(" MB")
                                      : QString::number(limit) + QStringLiteral(" B");
}

namespace {

// Each scope has its own message text with the limit put in for %1; Stream falls through to the
// one-stream message.
QString decodeLimitMessage(qint64 limit, TDecodeScope scope) {
    switch (scope) {
    case TDecodeScope::Load:
        return QString::fromUtf8(
                   "Strumienie danych pliku PDF po rozpakowaniu przekraczają razem dopuszczalny "
                   "rozmiar dla wczytania jednego pliku (%1).")
            .arg(SizeLimitText(limit));
    case TDecodeScope::Document:
        return QString::fromUtf8("Treść stron dokumentu PDF po rozpakowaniu przekracza razem dopuszczalny "
                                 "rozmiar dla całego dokumentu (%1).")
            .arg(SizeLimitText(limit));
    case TDecodeScope::Stream:
        break;
    }
    return QString::fromUtf8(
               "Strumień danych pliku PDF po rozpakowaniu przekracza dopuszczalny rozmiar (%1).")
        .arg(SizeLimitText(limit));
}

} // namespace

TDecodeLimitError::TDecodeLimitError(qint64 limit, TDecodeScope scope)
    : platform::Exception(decodeLimitMessage(limit, scope)), m_scope(scope) {}

QByteArray FlateDecode(const QByteArray &input, qint64 limit) {
    TDecodeBudget budget(limit);
    return FlateDecode(input, budget);
}

// Inflates in 64 KiB chunks and appends each chunk, charging the budget; inflateEnd runs on every
// way out, including a budget refusal.
QByteArray FlateDecode(const QByteArray &input, TDecodeBudget &budget) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw platform::Exception(QStringLiteral("Cannot decode FlateDecode data"));
    QByteArray out;
    std::array<char, 65536> buf;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    zs.avail_in = static_cast<uInt>(input.size());
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 produced = static_cast<qint64>(buf.size() - zs.avail_out);
        // Z_BUF_ERROR only means no progress was possible this round, so it is not taken as
        // damaged data.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            inflateEnd(&zs);
            throw platform::Exception(QStringLiteral("Cannot decode FlateDecode data"));
        }
        try {
            append(out, buf.data(), produced, budget);
        } catch (...) {
            inflateEnd(&zs);
            throw;
        }
        // Z_BUF_ERROR without output: the input ended before the deflate stream did.
        if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && produced == 0) || (zs.avail_in == 0 && produced == 0))
            break;
    }
    inflateEnd(&zs);
    return out;
}

QByteArray LzwDecode(const QByteArray &input, qint64 limit, bool earlyChange) {
    TDecodeBudget budget(limit);
    return LzwDecode(input, budget, earlyChange);
}

// Codes are read most significant bit first, starting at 9 bits; 256 clears the table and 257 ends
// the data, as does running out of whole codes.
QByteArray LzwDecode(const QByteArray &input, TDecodeBudget &budget, bool earlyChange) {
    // Dictionary entries as (prefix code, last byte, length); strings are rebuilt backwards.
    struct Entry {
        int prefix;
        unsigned char byte;
        int length;
    };
    std::vector<Entry> table;
    table.reserve(4096);
    // Entries 0 to 255 are the single bytes; 256 and 257 have length 0 and never produce output.
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table.push_back({-1, static_cast<unsigned char>(i), 1});
        table.push_back({-1, 0, 0}); // 256 clear
        table.push_back({-1, 0, 0}); // 257 end of data
    };
    reset();
    QByteArray out;
    std::uint32_t bits = 0;
    int bitCount = 0;
    int codeLength = 9;
    int previous = -1;
    qsizetype pos = 0;
    QByteArray str;
    // Walks prefix links from the code back to a single byte, filling str from its end; e.g. an
    // entry {prefix 65, byte 66, length 2} rebuilds the two bytes 65, 66.
    auto stringOf = [&](int code) {
        const int length = table[static_cast<std::size_t>(code)].length;
        str.resize(length);
        for (int i = length - 1, c = code; i >= 0; --i) {
            str[i] = static_cast<char>(table[static_cast<std::size_t>(c)].byte);
            c = table[static_cast<std::size_t>(c)].prefix;
        }
    };
    for (;;) {
        while (bitCount < codeLength && pos < input.size()) {
            bits = (bits << 8) | static_cast<unsigned char>(input[pos++]);
            bitCount += 8;
        }
        if (bitCount < codeLength)
            break;
        // Takes the top codeLength of the bitCount unread bits; older bits above them are masked
        // off.
        const int code = static_cast<int>((bits >> (bitCount - codeLength)) & ((1u << codeLength) - 1));
        bitCount -= codeLength;
        if (code == 256) {
            reset();
            codeLength = 9;
            previous = -1;
            continue;
        }
        if (code == 257)
            break;
        const int size = static_cast<int>(table.size());
        // The first code after a clear must be a single byte; anything higher throws.
        if (previous < 0) {
            if (code > 255)
                throw platform::Exception(QStringLiteral("Cannot decode LZWDecode data"));
            stringOf(code);
        } else if (code < size) {
            stringOf(code);
            // Once the table holds 4096 entries, codes still decode but no entry is added.
            if (size < 4096)
                table.push_back({previous, static_cast<unsigned char>(str[0]),
                                 table[static_cast<std::size_t>(previous)].length + 1});
        } else if (code == size && size < 4096) {
            stringOf(previous);
            str += str[0];
            table.push_back({previous, static_cast<unsigned char>(str[0]),
                             table[static_cast<std::size_t>(previous)].length + 1});
        } else {
            throw platform::Exception(QStringLiteral("Cannot decode LZWDecode data"));
        }
        append(out, str.constData(), str.size(), budget);
        previous = code;
        // With early change the code length grows one code before the table fills it.
        const int next = static_cast<int>(table.size()) + (earlyChange ? 1 : 0);
        // E.g. with early change a table of 511 entries already switches to 10 bits; without it
        // the switch comes at 512.
        if (next >= 4096)
            codeLength = 12;
        else if (next >= 2048)
            codeLength = 12;
        else if (next >= 1024)
            codeLength = 11;
        else if (next >= 512)
            codeLength = 10;
        else
            codeLength = 9;
    }
    return out;
}

void FilterStream(QIODevice &in, QIODevice &out) {
    throughDevice(in, out, asciiHex);
}

void DetachValue(QIODevice &in, QIODevice &out) {
    throughDevice(in, out, ascii85);
}

void IncFlushByte(QIODevice &in, QIODevice &out) {
    throughDevice(in, out, runLength);
}

void LoadUnFlateLZW(QIODevice &input, QIODevice &output, const QByteArray &filterName) {
    const QByteArray name = filterName.toLower();
    // Flate and LZW rewind the input and decode all of it with the default one-stream limit; an
    // unknown name writes nothing.
    if (name.contains("flatedecode") || name.contains("lzwdecode")) {
        input.seek(0);
        const QByteArray data = input.readAll();
        const QByteArray decoded = name.contains("flatedecode") ? FlateDecode(data) : LzwDecode(data);
        put(output, decoded.constData(), decoded.size());
    } else if (const MarkedDecoder decode = markedDecoder(name)) {
        throughDevice(input, output, decode);
    }
}

// An unrecognised name returns an empty array. Running out of memory becomes a TDecodeLimitError
// with the budget's limit, so both failures reach callers as the same error type.
QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName, TDecodeBudget &budget) {
    const QByteArray name = filterName.toLower();
    try {
        if (name.contains("flatedecode"))
            return FlateDecode(data, budget);
        if (name.contains("lzwdecode"))
            return LzwDecode(data, budget);
        QByteArray out;
        qsizetype pos = 0;
        if (const MarkedDecoder decode = markedDecoder(name))
            decode(data, pos, out, budget);
        return out;
    } catch (const std::bad_alloc &) {
        throw TDecodeLimitError(budget.Limit());
    }
}

QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName) {
    // A fresh budget with the default one-stream limit.
    TDecodeBudget budget;
    return DecodeWithFilter(data, filterName, budget);
}

} // namespace pdf
