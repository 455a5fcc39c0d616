// Stream decode filters and the simple-text test of loaded documents.
#include "tests/pdf/reader/MiniPdf.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/filters/PdfFilters.h"
#include "pdf/filters/PdfStreamDecode.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace pdf;

namespace {

// Tests stream decoding: single filters from a table of inputs, the LZW decoder against a local
// encoder, errors on bad input, one decode budget shared by a chain of filters, predictors, and
// whole chains read from a loaded stream's dictionary. Last come checks of whether a loaded
// document is reported to hold simple text. The tests build small files with minipdf and load them
// from a QBuffer. The helper below deflates with zlib at level 9 into a buffer of compressBound
// size, then trims the buffer to the length that compress2 writes back.
QByteArray deflate(const QByteArray &data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              static_cast<uLong>(data.size()), 9);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// Returns the message of the platform::Exception that the decode throws, or an empty string when
// it throws nothing.
QString errorOf(const QByteArray &data, const QByteArray &filter) {
    try {
        DecodeWithFilter(data, filter);
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(PdfFilters, DecodeTable) {
    // Notable rows: "7>" pads the odd digit to 0x70, and whitespace and text after '>' are
    // skipped. "z" stands for four NUL bytes. In RunLength, 0x02 copies the next 3 bytes, 0xFE
    // repeats "x" 257-254=3 times and 0x80 ends, while "\x05ab" asks for 6 literal bytes and
    // yields the 2 present. A leading slash on the name is accepted, and DCT and CCITT decode to
    // empty here.
    const std::vector<std::tuple<const char *, QByteArray, QByteArray>> cases = {
        {"ASCIIHexDecode", "48656C6C6F>", "Hello"},
        {"ASCIIHexDecode", "7>", "\x70"},
        {"ASCIIHexDecode", "4\r\n8 65\n6c>ignored", "Hel"},
        {"ASCIIHexDecode", "4865", "He"}, // no end marker: ends with the input
        {"ASCII85Decode", "87cURD]j7BEbo80~>", "Hello world!"},
        {"ASCII85Decode", "z~>", QByteArray(4, '\0')},
        {"ASCII85Decode", "5l~>", "A"},
        {"ASCII85Decode", "87cU\nRD]j7BEbo80", "Hello world!"},
        {"RunLengthDecode",
         QByteArray("\x02"
                    "abc"
                    "\xFE"
                    "x"
                    "\x80",
                    7),
         "abcxxx"},
        {"RunLengthDecode",
         QByteArray("\x05"
                    "ab",
                    3),
         "ab"},
        {"/FlateDecode", deflate("Hello flate"), "Hello flate"},
        {"LZWDecode", QByteArray("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9),
         "\x2D\x2D\x2D\x2D\x2D\x41\x2D\x2D\x2D\x42"},
        {"DCTDecode", "\xFF\xD8 anything", ""},
        {"CCITTFaxDecode", "anything", ""},
    };
    for (const auto &[filter, input, expected] : cases) {
        SCOPED_TRACE(std::string(filter) + " " + input.toHex().toStdString());
        EXPECT_EQ(DecodeWithFilter(input, filter), expected);
    }
}

TEST(PdfFilters, LzwRoundTripOfALongerText) {
    // Long enough to pass the 9-, 10- and 11-bit code lengths: encoded here by a plain encoder.
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += QByteArray::number(i * 7919 % 1000) + ' ';
    std::map<QByteArray, int> dict;
    auto resetDict = [&] {
        dict.clear();
        for (int i = 0; i < 256; ++i)
            dict[QByteArray(1, static_cast<char>(i))] = i;
    };
    resetDict();
    // Codes 256 (clear) and 257 (end) are taken, so new entries start at 258 with 9-bit codes.
    int next = 258, bits = 9;
    QByteArray out;
    quint32 acc = 0;
    int accBits = 0;
    // Packs codes most significant bit first; fewer than 8 bits stay pending, so at most 19 bits
    // of acc matter.
    auto putCode = [&](int code) {
        acc = (acc << bits) | static_cast<quint32>(code);
        accBits += bits;
        while (accBits >= 8) {
            out += static_cast<char>((acc >> (accBits - 8)) & 0xFF);
            accBits -= 8;
        }
    };
    putCode(256);
    QByteArray w;
    for (char c : text) {
        QByteArray wc = w + c;
        if (dict.count(wc)) {
            w = wc;
            continue;
        }
        putCode(dict[w]);
        dict[wc] = next++;
        // The width grows one entry early: after entry 511 is added next is 512, 513 > 512, so the
        // following code goes out in 10 bits.
        if (next + 1 > (1 << bits) && bits < 12)
            ++bits;
        // The clear code goes out at the current width, and the table restarts, so codes stay
        // below 4096.
        if (next >= 4094) {
            putCode(256);
            resetDict();
            next = 258;
            bits = 9;
        }
        w = QByteArray(1, c);
    }
    putCode(dict[w]);
    putCode(257);
    // The last partial byte is padded with zero bits on the right.
    if (accBits > 0)
        out += static_cast<char>((acc << (8 - accBits)) & 0xFF);
    EXPECT_EQ(LzwDecode(out), text);
}

TEST(PdfFilters, IllegalCharactersAndBrokenFlateRaise) {
    // The bad character is reported as hex: 'G' is <47>, and 0x7f lies outside the ASCII85 range.
    EXPECT_EQ(errorOf("4G>", "ASCIIHexDecode"), "Illegal character <47>");
    EXPECT_EQ(errorOf("87\x7f~>", "ASCII85Decode"), "Illegal character <7f>");
    EXPECT_FALSE(errorOf("not deflate data", "FlateDecode").isEmpty());
    // What was written before the bad byte stays in the output.
    QByteArray in = "4142ZZ>", out;
    QBuffer inBuf(&in), outBuf(&out);
    inBuf.open(QIODevice::ReadOnly);
    outBuf.open(QIODevice::WriteOnly);
    EXPECT_THROW(FilterStream(inBuf, outBuf), platform::Exception);
    EXPECT_EQ(out, "AB");
}

TEST(PdfFilters, FlateStopsAtTheSizeLimitAndTakesTruncatedData) {
    // 4 MiB of zeros compress to under 10000 bytes. A 1 MiB limit throws, while the call without a
    // limit returns all of it.
    const QByteArray bomb = deflate(QByteArray(4 * 1024 * 1024, '\0'));
    EXPECT_LT(bomb.size(), 10000);
    EXPECT_THROW(FlateDecode(bomb, 1024 * 1024), platform::Exception);
    EXPECT_EQ(FlateDecode(bomb).size(), 4 * 1024 * 1024);
    const QByteArray text(100000, 'a');
    // Only the first 20 bytes of the deflated data are kept, and decoding this cut stream must not
    // throw.
    const QByteArray cut = deflate(text).left(20);
    EXPECT_NO_THROW(FlateDecode(cut));
}

TEST(PdfFilters, EveryDecoderCountsItsOutputAgainstOneBudgetForTheChain) {
    // Each input decodes to 4000 bytes: past a budget of 1000, within one of 4000.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"FlateDecode", deflate(QByteArray(4000, ' '))},
        {"ASCIIHexDecode", QByteArray(4000, ' ').toHex() + ">"},
        {"ASCII85Decode", QByteArray(1000, 'z') + "~>"},
        {"RunLengthDecode", QByteArray("\x81 ", 2).repeated(31) + QByteArray("\xe1 ", 2) + "\x80"},
    };
    for (const auto &[filter, input] : cases) {
        SCOPED_TRACE(filter.constData());
        TDecodeBudget small(1000);
        EXPECT_THROW(DecodeWithFilter(input, filter, small), TDecodeLimitError);
        TDecodeBudget exact(4000);
        EXPECT_EQ(DecodeWithFilter(input, filter, exact).size(), 4000);
        // The exact budget is used up entirely, so nothing is left.
        EXPECT_EQ(exact.Left(), 0);
    }
    // RunLength gives 800 hex digits, ASCIIHex 400 bytes of them: each fits 1000, both do not.
    const QByteArray hex = QByteArray(400, 'A').toHex();
    QByteArray runs;
    for (qsizetype at = 0; at < hex.size(); at += 100)
        runs += char(99) + hex.mid(at, 100);
    TDecodeBudget chain(1000);
    const QByteArray middle = DecodeWithFilter(runs + "\x80", "RunLengthDecode", chain);
    EXPECT_EQ(middle, hex);
    const QString message = [&] {
        try {
            DecodeWithFilter(middle, "ASCIIHexDecode", chain);
        } catch (const TDecodeLimitError &e) {
            return e.Message();
        }
        return QString();
    }();
    // The limit error's message is in Polish, and this phrase identifies it.
    EXPECT_TRUE(message.contains(QString::fromUtf8("przekracza dopuszczalny rozmiar")))
        << message.toStdString();
}

TEST(PdfFilters, PredictorsAreUndone) {
    // Rows 1 2 3 and 4 6 8, one 8-bit component per pixel, three columns.
    const QByteArray rows("\x01\x02\x03\x04\x06\x08", 6);
    const std::vector<std::tuple<const char *, int, QByteArray, QByteArray>> cases = {
        {"PNG up", 12, QByteArray("\x02\x01\x02\x03\x02\x03\x04\x05", 8), rows},
        {"PNG sub", 11, QByteArray("\x01\x01\x01\x01\x01\x04\x02\x02", 8), rows},
        {"PNG average", 13, QByteArray("\x03\x01\x02\x02\x03\x04\x03\x04", 8), rows},
        {"PNG paeth", 14, QByteArray("\x04\x01\x01\x01\x04\x03\x02\x02", 8), rows},
        {"PNG types mixed, last row cut short", 15, QByteArray("\x00\x01\x02\x03\x02\x03\x04", 7),
         QByteArray("\x01\x02\x03\x04\x06", 5)},
        {"TIFF", 2, QByteArray("\x01\x01\x01\x04\x02\x02", 6), rows},
        {"none", 1, rows, rows},
    };
    for (const auto &[name, predictor, encoded, decoded] : cases)
        EXPECT_EQ(UndoPredictor(encoded, predictor, 1, 8, 3), decoded) << name;
    // Two 8-bit colours per pixel: "sub" takes the byte one pixel to the left.
    EXPECT_EQ(UndoPredictor(QByteArray("\x01\x0A\x14\x01\x01", 5), 11, 2, 8, 2),
              QByteArray("\x0A\x14\x0B\x15", 4));
    // Expected failures: an unknown row type 5, predictor 7, zero colours, and a column count of
    // 2^30.
    EXPECT_THROW(UndoPredictor(QByteArray("\x05\x01\x02\x03", 4), 12, 1, 8, 3), platform::Exception);
    EXPECT_THROW(UndoPredictor(rows, 7, 1, 8, 3), platform::Exception);
    EXPECT_THROW(UndoPredictor(rows, 12, 0, 8, 3), platform::Exception);
    EXPECT_THROW(UndoPredictor(rows, 12, 1, 8, 1 << 30), platform::Exception);
}

TEST(PdfFilters, StreamDataGoesThroughTheWholeFilterChain) {
    // Builds a file whose object 3 is the stream and loads it. The resolver passed in lets
    // indirect values in the dictionary be read through the document.
    const auto decoded = [](const QByteArray &dict, const QByteArray &data) {
        minipdf::Builder b;
        // The dictionary through the reader, as a loaded stream has it.
        b.AddSection({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                      {3, minipdf::Stream(dict, data)}},
                     "/Root 1 0 R");
        TPdfDocument doc;
        QBuffer buffer(&b.Data());
        buffer.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buffer);
        auto *s = static_cast<TPdfStreamObject *>(doc.GetObjectByNumber({3, 0}));
        return DecodeStreamData(*s, [&](TPdfObject *o) { return doc.Resolve(o); });
    };
    const QByteArray rows("\x02\x01\x02\x03\x02\x03\x04\x05", 8);
    EXPECT_EQ(decoded("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >>", deflate(rows)),
              QByteArray("\x01\x02\x03\x04\x06\x08", 6));
    // The abbreviated names work, and the DecodeParms array pairs null with AHx and the predictor
    // with Fl.
    EXPECT_EQ(decoded("/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 3 >>]",
                      deflate(rows).toHex() + ">"),
              QByteArray("\x01\x02\x03\x04\x06\x08", 6));
    EXPECT_EQ(decoded("", "plain"), "plain");
    // Unlike DecodeWithFilter, which returns empty for DCT, this path throws for DCT, and it also
    // throws for a /Filter that is not a name.
    EXPECT_THROW(decoded("/Filter /DCTDecode", "xx"), platform::Exception);
    EXPECT_THROW(decoded("/Filter 12", "xx"), platform::Exception);
}

TEST(PdfSimpleText, LiteralTjCountsHexToo) {
    struct Case {
        const char *what;
        QByteArray content;
        QByteArray filter;
        bool expected;
    };
    const QByteArray shown = minipdf::TextContent("Hello");
    // Only a non-blank Tj operand counts, whether literal or hex. A TJ array or an unknown filter
    // gives false, and an empty filter array leaves the data as it is.
    const std::vector<Case> cases = {
        {"literal Tj", shown, "", true},
        {"empty string", minipdf::TextContent(""), "", false},
        {"blank string", minipdf::TextContent("   "), "", false},
        {"TJ array only", "BT\n/F1 12 Tf\n[(Hello) -20 (World)] TJ\nET", "", false},
        {"hex Tj", "BT\n<0041> Tj\nET", "", true},
        {"flate", deflate(shown), "/Filter /FlateDecode", true},
        {"flate in an array", deflate(shown), "/Filter [/FlateDecode]", true},
        {"ascii hex", shown.toHex() + ">", "/Filter /ASCIIHexDecode", true},
        {"unknown filter", shown, "/Filter /DCTDecode", false},
        {"empty filter array", shown, "/Filter []", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        minipdf::Builder b;
        auto objs = minipdf::SimpleDocument({"q Q"});
        // Index 4 is object 5, the content stream of the only page.
        objs[4].body = minipdf::Stream(c.filter, c.content);
        b.AddSection(objs, "/Root 1 0 R");
        TPdfDocument doc;
        QBuffer buffer(&b.Data());
        buffer.open(QIODevice::ReadOnly);
        // The check expects LoadFromStream to return 1 for this one-page file.
        ASSERT_EQ(doc.LoadFromStream(buffer), 1);
        EXPECT_EQ(doc.GetIsHaveSimpleText(), c.expected);
    }
}

TEST(PdfSimpleText, ContentArraysAreSearchedOnEveryPage) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({"q Q", "q Q"});
    // Index 5 is object 6, the second page. Its first content stream, object 7, holds only "q Q",
    // so the text is found only in object 20.
    objs[5].body = "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents [7 0 R 20 0 R] >>";
    objs.push_back({20, minipdf::Stream("", minipdf::TextContent("Second stream"))});
    b.AddSection(objs, "/Root 1 0 R");
    TPdfDocument doc;
    QBuffer buffer(&b.Data());
    buffer.open(QIODevice::ReadOnly);
    ASSERT_EQ(doc.LoadFromStream(buffer), 2);
    EXPECT_TRUE(doc.GetIsHaveSimpleText());
}
