// Loaded pages whose content streams are encoded with filter parameters keep their text when the
// document is saved, when other pages are deleted and when they are copied into another document.
#include "tests/pdf/reader/MiniPdf.h"

#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>

using namespace pdf;

namespace {

// Compresses at zlib's default level into a buffer of compressBound size, then trims it to the
// length compress reports.
QByteArray deflate(const QByteArray &data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
             static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// PNG Paeth predictor: p is the linear estimate, and ties go to left, then up, then upper-left.
// For example, a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so c is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// PNG prediction of rows of `columns` bytes (one byte a pixel); row r uses types[r % size].
QByteArray pngPredict(const QByteArray &data, int columns, const std::vector<int> &types) {
    QByteArray out;
    // The row above the first one is all zeros, as PNG requires for the up, average and Paeth
    // filters.
    QByteArray previous(columns, '\0');
    for (qsizetype at = 0, r = 0; at < data.size(); at += columns, ++r) {
        const QByteArray row = data.mid(at, columns);
        // Filter types cycle row by row, so {0,1,2,3,4} uses every filter once in each five rows.
        const int type = types[static_cast<std::size_t>(r) % types.size()];
        // Each encoded row begins with its filter-type byte, which the decoder reads to undo that
        // row.
        out += static_cast<char>(type);
        for (qsizetype i = 0; i < row.size(); ++i) {
            const int x = static_cast<unsigned char>(row[i]);
            // With one byte per pixel, the left neighbour of the first byte is taken as 0.
            const int left = i ? static_cast<unsigned char>(row[i - 1]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i ? static_cast<unsigned char>(previous[i - 1]) : 0;
            const int predicted = type == 1   ? left
                                  : type == 2 ? up
                                  : type == 3 ? (left + up) / 2
                                  : type == 4 ? paeth(left, up, upLeft)
                                              : 0;
            // Differences wrap modulo 256, as PNG filtering does.
            out += static_cast<char>((x - predicted) & 0xFF);
        }
        // Prediction uses the original bytes of the row above, not its encoded bytes.
        previous = row;
    }
    return out;
}

// TIFF predictor 2 for 8-bit components: each byte less the same component of the pixel before.
QByteArray tiffPredict(const QByteArray &data, int rowBytes, int colors) {
    // Each difference is taken from the original data, so every byte loses the raw byte `colors`
    // positions before it. The first pixel of each row is left as is; 21-byte rows of 3 colours
    // hold 7 pixels.
    QByteArray out = data;
    for (qsizetype start = 0; start < data.size(); start += rowBytes)
        for (qsizetype i = start + colors; i < std::min<qsizetype>(start + rowBytes, data.size()); ++i)
            out[i] = static_cast<char>(data[i] - data[i - colors]);
    return out;
}

// LZW with the code length growing one code early (earlyChange) or only when needed.
QByteArray lzwEncode(const QByteArray &text, bool earlyChange) {
    std::map<QByteArray, int> dict;
    // Codes 256 and 257 are clear and end-of-data, so the first new dictionary entry is 258.
    int next = 258;
    const auto reset = [&] {
        dict.clear();
        for (int i = 0; i < 256; ++i)
            dict[QByteArray(1, static_cast<char>(i))] = i;
        next = 258;
    };
    reset();
    QByteArray out;
    quint32 acc = 0;
    int accBits = 0;
    const auto put = [&](int code, int bits) {
        // acc holds at most 7 pending bits plus one code of up to 12 bits, which fits in 32 bits.
        acc = (acc << bits) | static_cast<quint32>(code);
        accBits += bits;
        while (accBits >= 8) {
            out += static_cast<char>((acc >> (accBits - 8)) & 0xFF);
            accBits -= 8;
        }
    };
    // The largest code the decoder may meet next is next - 1, or next with early change.
    const auto width = [&] {
        // With early change, 10-bit codes begin once next reaches 512. Without it, they begin only
        // once next reaches 513.
        const int largest = next - 1 + (earlyChange ? 1 : 0);
        return largest >= 2048 ? 12 : largest >= 1024 ? 11 : largest >= 512 ? 10 : 9;
    };
    // The stream opens with a 9-bit clear code.
    put(256, 9);
    QByteArray w;
    for (char c : text) {
        const QByteArray wc = w + c;
        if (dict.count(wc)) {
            w = wc;
            continue;
        }
        // Emits the longest known prefix, then adds that prefix plus c as the next code.
        put(dict[w], width());
        dict[wc] = next++;
        // Before codes can pass the 12-bit range, a clear code is sent at the current width, and
        // the table and width start over.
        if (next >= 4000) {
            put(256, width());
            reset();
        }
        w = QByteArray(1, c);
    }
    put(dict[w], width());
    // End-of-data is written at the current width; the last partial byte is then padded with zero
    // bits.
    put(257, width());
    if (accBits > 0)
        out += static_cast<char>((acc << (8 - accBits)) & 0xFF);
    return out;
}

struct Encoding {
    const char *name;
    // Extra dictionary entries and the stored bytes for a page's content.
    std::function<std::pair<QByteArray, QByteArray>(const QByteArray &)> encode;
    // Lets gtest print the encoding by its name in test output.
    friend void PrintTo(const Encoding &e, std::ostream *os) { *os << e.name; }
};

// Content rows for predictors: the text is padded with blanks to whole rows.
QByteArray padded(QByteArray content, int rowBytes) {
    // Rows must be whole for the predictors. Trailing blanks do not change the text pdftotext
    // extracts.
    while (content.size() % rowBytes)
        content += ' ';
    return content;
}

std::vector<Encoding> encodings() {
    // Predictor values 10 to 15 all mean PNG prediction with a type byte on each row. Columns 16
    // matches the 16-byte rows built here.
    const auto png = [](int predictor, std::vector<int> types) {
        return [predictor, types](const QByteArray &c) {
            return std::make_pair("/Filter /FlateDecode /DecodeParms << /Predictor " +
                                      QByteArray::number(predictor) + " /Columns 16 >>",
                                  deflate(pngPredict(padded(c, 16), 16, types)));
        };
    };
    return {
        {"plain", [](const QByteArray &c) { return std::make_pair(QByteArray(), c); }},
        {"flate_png_sub", png(11, {1})},
        {"flate_png_up", png(12, {2})},
        {"flate_png_paeth", png(14, {4})},
        {"flate_png_optimum", png(15, {0, 1, 2, 3, 4})},
        {"flate_tiff",
         [](const QByteArray &c) {
             // Colors 3 times Columns 7 gives the 21-byte rows used by padded and tiffPredict.
             return std::make_pair(
                 QByteArray("/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 7 >>"),
                 deflate(tiffPredict(padded(c, 21), 21, 3)));
         }},
        {"lzw_early_change_0",
         [](const QByteArray &c) {
             // EarlyChange 0 matches lzwEncode without early change. The next entry leaves out the
             // key, which means the default value of 1.
             return std::make_pair(QByteArray("/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>"),
                                   lzwEncode(c, false));
         }},
        {"lzw_early_change_default",
         [](const QByteArray &c) {
             return std::make_pair(QByteArray("/Filter /LZWDecode"), lzwEncode(c, true));
         }},
        {"abbreviated_fl",
         [](const QByteArray &c) { return std::make_pair(QByteArray("/Filter /Fl"), deflate(c)); }},
        {"filter_array",
         [](const QByteArray &c) {
             // On decoding, the filters apply in array order: ASCIIHex first, then Flate with PNG
             // parameters. The null therefore pairs with /AHx, and the trailing ">" is the
             // ASCIIHex end marker.
             return std::make_pair(
                 QByteArray("/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 16 >>]"),
                 deflate(pngPredict(padded(c, 16), 16, {2})).toHex() + ">");
         }},
    };
}

// Many lines of varied text, so that LZW codes pass 9, 10 and 11 bits.
QByteArray pageContent(int page) {
    // Each line differs through its page number, line number, shifted pangram and changing number.
    // Thirty lines from y 780 down to 84 fit the 800-point MediaBox set below.
    QByteArray c = "BT\n/F1 9 Tf\n";
    for (int line = 0; line < 30; ++line)
        c += "1 0 0 1 20 " + QByteArray::number(780 - line * 24) + " Tm\n(Page " +
             QByteArray::number(page + 1) + " line " + QByteArray::number(line + 1) + ": " +
             QByteArray("quick brown fox jumps over the lazy dog").mid(line % 11) + ' ' +
             QByteArray::number(line * 7919 + page * 104729) + ") Tj\n";
    return c + "ET\n";
}

constexpr int kPages = 4;

// A four-page file whose every content stream is encoded so.
QByteArray encodedDocument(const Encoding &encoding) {
    QList<QByteArray> contents;
    for (int p = 0; p < kPages; ++p)
        contents.append(pageContent(p));
    std::vector<minipdf::Object> objects = minipdf::SimpleDocument(contents);
    for (int p = 0; p < kPages; ++p) {
        auto [dict, bytes] = encoding.encode(contents[p]);
        // Element 4 + 2p holds page p's content stream. It is replaced by the encoded bytes with
        // the encoding's extra dictionary entries.
        objects[static_cast<std::size_t>(4 + 2 * p)].body = minipdf::Stream(dict, bytes);
    }
    // The taller MediaBox keeps all thirty lines on the page.
    objects[1].body.replace("/MediaBox [0 0 300 200]", "/MediaBox [0 0 400 800]");
    minipdf::Builder b;
    b.AddSection(objects, "/Root 1 0 R");
    return b.Data();
}

QString pageText(const QString &path, int page) {
    const QString n = QString::number(page);
    // Using the same first and last page extracts a single page, and "-" sends the text to
    // standard output.
    return QString::fromUtf8(testsupport::RunTool("pdftotext", {"-f", n, "-l", n, path, "-"}).out).trimmed();
}

class ContentEncoding : public ::testing::TestWithParam<Encoding> {
protected:
    void SetUp() override {
        // The source is checked through pdftotext to reach every page's last line. A later
        // mismatch then cannot come from a badly encoded fixture.
        source = dir + "source.pdf";
        minipdf::Builder b;
        b.Data() = encodedDocument(GetParam());
        ASSERT_TRUE(b.Save(source));
        for (int p = 1; p <= kPages; ++p) {
            sourceTexts.append(pageText(source, p));
            // The fixture itself reads right.
            ASSERT_TRUE(sourceTexts.last().contains(QStringLiteral("Page %1 line 30").arg(p)))
                << sourceTexts.last().toStdString();
        }
    }

    // The output is written to the named file with auto launch off. Every test below calls this
    // after loading.
    void start(TPdfDocument &doc, const QString &out) {
        doc.FileName = out;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
    }

    // A fixed clock keeps the dates written into the outputs the same on every run.
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    QString source;
    QStringList sourceTexts;
};

} // namespace

TEST_P(ContentEncoding, PagesKeepTheirTextWhenSavedDeletedAroundAndCopied) {
    {
        SCOPED_TRACE("saved without edits");
        TPdfDocument doc;
        ASSERT_EQ(doc.LoadFromFile(source), kPages);
        start(doc, dir + "saved.pdf");
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        for (int p = 1; p <= kPages; ++p)
            EXPECT_EQ(pageText(doc.FileName, p).toStdString(), sourceTexts[p - 1].toStdString()) << p;
    }
    {
        SCOPED_TRACE("every other page deleted");
        TPdfDocument doc;
        ASSERT_EQ(doc.LoadFromFile(source), kPages);
        start(doc, dir + "deleted.pdf");
        // Index 3 is made current first, so the following DeletePage removes the current page.
        doc.SetCurrentPageNumber(3);
        doc.DeletePage(3); // page 3 becomes current
        EXPECT_EQ(doc.CurrentPageIndex(), 2);
        // Deleting index 1 after index 3 leaves source pages 1 and 3, which are read back as
        // output pages 1 and 2.
        doc.DeletePage(1);
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageText(doc.FileName, 1).toStdString(), sourceTexts[0].toStdString());
        EXPECT_EQ(pageText(doc.FileName, 2).toStdString(), sourceTexts[2].toStdString());
    }
    {
        SCOPED_TRACE("copied into another document");
        TPdfDocument src;
        ASSERT_EQ(src.LoadFromFile(source), kPages);
        TPdfDocument doc;
        start(doc, dir + "copied.pdf");
        // The new document's first page gets its own text, so the copies land after it as pages 2
        // to 5.
        doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Own page");
        for (int p = 0; p < kPages; ++p)
            doc.CopyPageFromDocument(src, p, p + 1); // each copy becomes current
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageText(doc.FileName, 1), "Own page");
        for (int p = 1; p <= kPages; ++p)
            EXPECT_EQ(pageText(doc.FileName, p + 1).toStdString(), sourceTexts[p - 1].toStdString()) << p;
    }
}

// Each instance is named after its encoding, for example
// Filters/ContentEncoding.PagesKeepTheirTextWhenSavedDeletedAroundAndCopied/flate_tiff.
INSTANTIATE_TEST_SUITE_P(Filters, ContentEncoding, ::testing::ValuesIn(encodings()),
                         [](const ::testing::TestParamInfo<Encoding> &info) {
                             return std::string(info.param.name);
                         });

// qpdf --check's complaints about a file, without the object numbers they name.
QStringList qpdfProblems(const QString &path) {
    // Both stdout and stderr are scanned. Object numbers are removed so that the source and the
    // rewritten file, which are numbered differently, compare equal.
    const testsupport::ToolResult r = testsupport::RunTool("qpdf", {"--check", path});
    QStringList problems;
    for (QString line : QString::fromUtf8(r.out + '\n' + r.err).split('\n'))
        if (line.startsWith("ERROR") || line.startsWith("WARNING"))
            problems.append(line.remove(QRegularExpression("object \\d+ \\d+")));
    return problems;
}

TEST(ContentEncodingFallback, ContentThatCannotBeDecodedStaysAndThePageDrawsAfterIt) {
    const platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    const platform::ScopedScriptedUi ui;
    const QString dir = testsupport::TestDir();
    // A picture filter on page 1, an impossible predictor on page 2 (listed in an array that
    // another page could share): neither decodes here.
    std::vector<minipdf::Object> objects =
        minipdf::SimpleDocument({minipdf::TextContent("First"), minipdf::TextContent("Second")});
    // /CCF is the abbreviated CCITTFax filter name, here given bytes that are not fax data.
    objects[4].body = minipdf::Stream("/Filter /CCF", "not a fax");
    // Predictor 99 is not a defined predictor value, so the Flate data cannot be turned back into
    // content here.
    objects[6].body = minipdf::Stream("/Filter /Fl /DecodeParms << /Predictor 99 >>", deflate("damaged"));
    // Page 2's Contents now goes through array object 20, which holds the single stream reference.
    objects[5].body.replace("/Contents 7 0 R", "/Contents 20 0 R");
    objects.push_back({20, "[7 0 R]"});
    minipdf::Builder b;
    b.AddSection(objects, "/Root 1 0 R");
    const QString in = dir + "undecodable.pdf";
    ASSERT_TRUE(b.Save(in));

    TPdfDocument doc;
    ASSERT_EQ(doc.LoadFromFile(in), 2);
    doc.FileName = dir + "undecodable-out.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Drawn one");
    doc.SetCurrentPageNumber(1);
    doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Drawn two");
    // Drawing on page 2 leaves the shared array with its one item, so a page that might share it
    // is unaffected.
    EXPECT_EQ(static_cast<TPdfArrayObject *>(doc.GetObjectByNumber({20, 0}))->ItemCount(), 1);
    doc.EndDoc();
    // The file is sound: qpdf finds the two streams it cannot read in the source either, and
    // nothing else.
    const QStringList problems = qpdfProblems(in);
    EXPECT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
    // The rewritten file shows exactly the same problems as the source, with object numbers
    // removed.
    EXPECT_EQ(qpdfProblems(doc.FileName), problems);
    testsupport::KeepArtifact(doc.FileName);
    // The stored bytes are written as they were, beside the page's own stream.
    TPdfDocument written;
    ASSERT_EQ(written.LoadFromFile(doc.FileName), 2);
    for (int p = 0; p < 2; ++p) {
        auto *contents =
            static_cast<TPdfArrayObject *>(written.Resolve(written.PageList[p].Page->ValueByKey("Contents")));
        ASSERT_TRUE(contents && contents->ObjectType() == otArray);
        ASSERT_EQ(contents->ItemCount(), 2);
        const QByteArray kept =
            static_cast<TPdfStreamObject *>(written.Resolve(contents->GetIndexedItem(0)))->ReadAll();
        // Item 0 of each written Contents array is the undecoded original, byte for byte. The
        // drawing sits beside it and is found in the extracted text.
        EXPECT_EQ(kept, p == 0 ? QByteArray("not a fax") : deflate("damaged"));
    }
    EXPECT_TRUE(pageText(doc.FileName, 1).contains("Drawn one"));
    EXPECT_TRUE(pageText(doc.FileName, 2).contains("Drawn two"));
}
