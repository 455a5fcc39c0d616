#pragma once
// Small PDF files whose object stream holds one value that parses into far more memory than the
// file takes: an array of zeros, arrays nested in arrays, a dictionary of distinct keys. The
// stream goes through Flate twice and is listed only by a cross-reference stream. Shared by the
// reader's limit tests and the page-edit benchmark.
#include "tests/pdf/reader/BombPdf.h"
#include "tests/pdf/reader/MiniPdf.h"

#include <QByteArray>
#include <zlib.h>

#include <functional>

namespace objectbomb {

enum class Shape { Zeros, NestedArrays, DistinctKeys };

// How the file reaches the value (object 10) in object stream 9, beside object 11, a string.
enum class Reach {
    Named,      // the cross-reference stream names object 10 as kept in stream 9
    OtherNamed, // only object 11 is named: object 10 is in the stream, but no entry wants it
    Unnamed,    // the stream is listed by itself; no entry takes anything from it
};

// Depth of each group of nested arrays.
constexpr int kNestingDepth = 200;

// Deflates what `next` gives, chunk by chunk, until it gives nothing.
inline QByteArray DeflateChunks(const std::function<QByteArray()> &next) {
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out;
    char buffer[65536];
    for (bool last = false; !last;) {
        QByteArray chunk = next();
        last = chunk.isEmpty();
        z.next_in = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_in = static_cast<uInt>(chunk.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// The text of the value: `count` zeros, groups of nested arrays or distinct keys.
inline qint64 ValueSize(Shape shape, qint64 count) {
    switch (shape) {
    case Shape::Zeros:
        return 2 + 2 * count;
    case Shape::NestedArrays:
        return 2 + (2 * kNestingDepth + 2) * count;
    case Shape::DistinctKeys:
        return 4 + 12 * count;
    }
    return 0;
}

// The object stream's data before its filters: the header, the value, then object 11.
inline QByteArray StreamData(Shape shape, qint64 count, QByteArray &header) {
    const qint64 valueSize = ValueSize(shape, count);
    header = "10 0 11 " + QByteArray::number(valueSize + 1) + ' ';
    const QByteArray open = shape == Shape::DistinctKeys ? "<<" : "[";
    const QByteArray close = shape == Shape::DistinctKeys ? ">>" : "]";
    const QByteArray group = QByteArray(kNestingDepth, '[') + '0' + QByteArray(kNestingDepth, ']') + ' ';
    qint64 done = 0;
    int stage = 0;
    const QByteArray once = DeflateChunks([&]() -> QByteArray {
        switch (stage) {
        case 0:
            ++stage;
            return header + open;
        case 1: {
            if (done >= count) {
                ++stage;
                return close + "\n(value)\n";
            }
            const qint64 now = std::min<qint64>(count - done, 1 << 16);
            QByteArray chunk;
            if (shape == Shape::Zeros) {
                chunk = QByteArray("0 ").repeated(now);
            } else if (shape == Shape::NestedArrays) {
                chunk = group.repeated(now);
            } else {
                for (qint64 i = 0; i < now; ++i)
                    chunk += "/k" + QByteArray::number(done + i).rightJustified(7, '0') + " 0 ";
            }
            done += now;
            return chunk;
        }
        default:
            return {};
        }
    });
    return bombpdf::Deflate(once);
}

// Two pages that show "One" and "Two", and object stream 9 with the value.
inline QByteArray File(Shape shape, qint64 count, Reach reach) {
    QByteArray header;
    const QByteArray data = StreamData(shape, count, header);
    std::vector<minipdf::Object> plain =
        minipdf::SimpleDocument({minipdf::TextContent("One"), minipdf::TextContent("Two")});
    plain.push_back({9, minipdf::Stream("/Type /ObjStm /N 2 /First " + QByteArray::number(header.size()) +
                                            " /Filter [/FlateDecode /FlateDecode]",
                                        data)});
    std::map<int, std::pair<int, int>> compressed;
    if (reach == Reach::Named)
        compressed[10] = {9, 0};
    if (reach != Reach::Unnamed)
        compressed[11] = {9, 1};
    minipdf::Builder b("%PDF-1.5");
    b.AddStreamSection(plain, {}, 0, 20, "/Root 1 0 R", -1, false, compressed);
    return b.Data();
}

} // namespace objectbomb
