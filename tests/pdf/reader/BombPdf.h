#pragma once
// Small PDF files whose streams decode to far more than they take: blank content through Flate
// twice and then RunLength or ASCII85 "z" groups, or through Flate alone, placed in a page's
// content, in an object stream or in an image. Shared by the decode-limit tests and the page-edit
// benchmark.
#include "tests/pdf/reader/MiniPdf.h"

#include <QByteArray>
#include <zlib.h>

#include <algorithm>

namespace bombpdf {

enum class Chain { FlateFlateRunLength, FlateFlateAscii85Zeros, Flate };
enum class Place { PageContent, ObjectStream, Image };

// Deflates `count` repetitions of `pattern` and then `tail`, without holding the repetitions.
inline QByteArray DeflateRepeated(const QByteArray &pattern, qint64 count, QByteArray tail = {}) {
    z_stream z{};
    deflateInit(&z, 9);
    const qint64 perChunk = std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(1, pattern.size()));
    QByteArray chunk = pattern.repeated(static_cast<qsizetype>(std::min(count, perChunk)));
    QByteArray out;
    char buffer[65536];
    const auto feed = [&](QByteArray &data, qint64 size, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(data.data());
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (qint64 left = count; left > 0;) {
        const qint64 now = std::min(left, perChunk);
        feed(chunk, now * pattern.size(), Z_NO_FLUSH);
        left -= now;
    }
    feed(tail, tail.size(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

inline QByteArray Deflate(const QByteArray &data) {
    return DeflateRepeated({}, 0, data);
}

// The /Filter entry of a chain.
inline QByteArray FilterOf(Chain chain) {
    switch (chain) {
    case Chain::FlateFlateRunLength:
        return "/Filter [/FlateDecode /FlateDecode /RunLengthDecode]";
    case Chain::FlateFlateAscii85Zeros:
        return "/Filter [/Fl /Fl /A85]";
    case Chain::Flate:
        break;
    }
    return "/Filter /FlateDecode";
}

// Stored data that decodes through the chain to about `size` blank bytes (spaces; NUL bytes for
// ASCII85) followed by `tail` (not for ASCII85).
inline QByteArray Encode(Chain chain, qint64 size, const QByteArray &tail = {}) {
    switch (chain) {
    case Chain::FlateFlateRunLength: {
        QByteArray literal; // the tail as literal runs, then the end marker
        for (qsizetype at = 0; at < tail.size(); at += 128) {
            const QByteArray part = tail.mid(at, 128);
            literal += static_cast<char>(part.size() - 1) + part;
        }
        return Deflate(DeflateRepeated(QByteArray("\x81 ", 2), size / 128, literal + '\x80'));
    }
    case Chain::FlateFlateAscii85Zeros:
        return Deflate(DeflateRepeated("z", size / 4, "~>"));
    case Chain::Flate:
        break;
    }
    return DeflateRepeated(" ", size, tail);
}

// Two pages: page 1 holds the stream that decodes to `size` bytes (as its content, or as an image
// it shows; with an object stream beside the pages), page 2 shows the text "Kept".
inline QByteArray File(Chain chain, Place place, qint64 size, const QByteArray &tail = {}) {
    const QByteArray bomb = minipdf::Stream(FilterOf(chain), Encode(chain, size, tail));
    const QByteArray font = "/Font << /F1 3 0 R >>";
    std::vector<minipdf::Object> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {4, "<< /Type /Page /Parent 2 0 R /Resources << " + font +
                (place == Place::Image ? " /XObject << /Im1 8 0 R >>" : "") + " >> /Contents 5 0 R >>"},
        {5, place == Place::PageContent ? bomb : minipdf::Stream("", "q 100 0 0 50 0 0 cm /Im1 Do Q")},
        {6, "<< /Type /Page /Parent 2 0 R /Resources << " + font + " >> /Contents 7 0 R >>"},
        {7, minipdf::Stream("", minipdf::TextContent("Kept"))},
    };
    if (place == Place::Image)
        objects.push_back(
            {8, bomb.left(bomb.indexOf(">>")) + "/Type /XObject /Subtype /Image /Width 1024 /Height " +
                    QByteArray::number(std::max<qint64>(1, size / 1024)) +
                    " /ColorSpace /DeviceGray /BitsPerComponent 8 " + bomb.mid(bomb.indexOf(">>"))});
    if (place == Place::ObjectStream)
        objects.push_back({9, minipdf::Stream("/Type /ObjStm /N 1 /First 6 " + FilterOf(chain),
                                              Encode(chain, size, tail))});
    minipdf::Builder b;
    b.AddSection(objects, "/Root 1 0 R");
    return b.Data();
}

} // namespace bombpdf
