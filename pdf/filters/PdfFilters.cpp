#include "pdf/filters/PdfFilters.h"

#include "pdf/objects/PdfTypes.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QIODevice>
#include <zlib.h>

#include <array>
#include <vector>

namespace pdf {
namespace {

[[noreturn]] void illegalCharacter(unsigned char b) {
    static const char hex[] = "0123456789abcdef";
    QString text = QStringLiteral("Illegal character <");
    text += QLatin1Char(hex[b >> 4]);
    text += QLatin1Char(hex[b & 15]);
    text += QLatin1Char('>');
    throw platform::Exception(text);
}

[[noreturn]] void tooLarge() {
    throw platform::Exception(QStringLiteral("Decoded stream data exceeds the size limit"));
}

bool isBlank(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\f' || c == '\0';
}

// Next byte that is not blank; false at the end of the input.
bool nextNonBlank(QIODevice &in, char &c) {
    while (in.getChar(&c))
        if (!isBlank(c))
            return true;
    return false;
}

void put(QIODevice &out, const char *data, qint64 size) {
    if (out.write(data, size) != size)
        throw platform::Exception(QStringLiteral("Cannot write decoded stream data"));
}

} // namespace

QByteArray FlateDecode(const QByteArray &input, qint64 limit) {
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
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            inflateEnd(&zs);
            throw platform::Exception(QStringLiteral("Cannot decode FlateDecode data"));
        }
        if (out.size() + produced > limit) {
            inflateEnd(&zs);
            tooLarge();
        }
        out.append(buf.data(), produced);
        // Z_BUF_ERROR without output: the input ended before the deflate stream did.
        if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && produced == 0) || (zs.avail_in == 0 && produced == 0))
            break;
    }
    inflateEnd(&zs);
    return out;
}

QByteArray LzwDecode(const QByteArray &input, qint64 limit, bool earlyChange) {
    // Dictionary entries as (prefix code, last byte, length); strings are rebuilt backwards.
    struct Entry {
        int prefix;
        unsigned char byte;
        int length;
    };
    std::vector<Entry> table;
    table.reserve(4096);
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
        if (previous < 0) {
            if (code > 255)
                throw platform::Exception(QStringLiteral("Cannot decode LZWDecode data"));
            stringOf(code);
        } else if (code < size) {
            stringOf(code);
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
        if (out.size() + str.size() > limit)
            tooLarge();
        out += str;
        previous = code;
        // With early change the code length grows one code before the table fills it.
        const int next = static_cast<int>(table.size()) + (earlyChange ? 1 : 0);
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
    for (;;) {
        char first = 0, second = 0;
        if (!nextNonBlank(in, first) || first == '>')
            return;
        bool last = false;
        if (!nextNonBlank(in, second) || second == '>') {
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
        put(out, &b, 1);
        if (last)
            return;
    }
}

void DetachValue(QIODevice &in, QIODevice &out) {
    for (;;) {
        char c = 0;
        if (!nextNonBlank(in, c) || c == '~')
            return;
        if (c == 'z') {
            put(out, "\0\0\0\0", 4);
            continue;
        }
        if (c < '!' || c > 'u')
            illegalCharacter(static_cast<unsigned char>(c));
        std::array<char, 5> group{c, 'u', 'u', 'u', 'u'};
        int count = 1;
        bool ended = false;
        while (count < 5) {
            if (!nextNonBlank(in, c) || c == '~') {
                ended = true;
                break;
            }
            if (c < '!' || c > 'u')
                illegalCharacter(static_cast<unsigned char>(c));
            group[static_cast<std::size_t>(count++)] = c;
        }
        std::uint32_t value = 0;
        for (char d : group)
            value = value * 85u + static_cast<std::uint32_t>(d - '!');
        const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        if (!ended) {
            put(out, bytes, 4);
            continue;
        }
        if (count > 1)
            put(out, bytes, count - 1);
        return;
    }
}

void IncFlushByte(QIODevice &in, QIODevice &out) {
    char c = 0;
    while (in.getChar(&c)) {
        const int length = static_cast<unsigned char>(c);
        if (length == 128)
            return;
        if (length > 128) {
            char b = 0;
            if (!in.getChar(&b))
                return;
            const QByteArray run(257 - length, b);
            put(out, run.constData(), run.size());
        } else {
            const QByteArray bytes = in.read(length + 1);
            put(out, bytes.constData(), bytes.size());
            if (bytes.size() < length + 1)
                return;
        }
    }
}

void LoadUnFlateLZW(QIODevice &input, QIODevice &output, const QByteArray &filterName) {
    const QByteArray name = filterName.toLower();
    if (name.contains("flatedecode") || name.contains("lzwdecode")) {
        input.seek(0);
        const QByteArray data = input.readAll();
        const QByteArray decoded = name.contains("flatedecode") ? FlateDecode(data) : LzwDecode(data);
        put(output, decoded.constData(), decoded.size());
    } else if (name.contains("asciihexdecode")) {
        FilterStream(input, output);
    } else if (name.contains("ascii85decode")) {
        DetachValue(input, output);
    } else if (name.contains("runlengthdecode")) {
        IncFlushByte(input, output);
    }
}

QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName) {
    QByteArray source = data;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    LoadUnFlateLZW(in, out, filterName);
    out.close();
    return result;
}

} // namespace pdf
