// Where stream data and finished dictionaries live while a document is built (memory or the spool
// file) never changes the written file; long data and a released page's dictionaries leave memory
// when the page is released, and what stays in memory holds no spare capacity.
#include "pdf/document/PdfDoc.h"
#include "pdf/filters/PdfFilters.h"
#include "pdf/security/PdfEncrypt.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <zlib.h>

using namespace pdf;

namespace {

const QDateTime kWhen(QDate(2026, 5, 4), QTime(13, 14, 15, 678));
// No stream or dictionary size can exceed this, so with it everything stays in memory.
constexpr qint64 kKeepAll = std::numeric_limits<qint64>::max();

enum class Protection { None, Rc4, Aes };

struct Variant {
    Protection protection;
    TPdfCompressionMethod compression;
    const char *name;
};

// One unprotected variant without compression, and two protected ones covering both key types.
const Variant kVariants[] = {
    {Protection::None, cmFlateDecode, "plain"},
    {Protection::None, cmNone, "uncompressed"},
    {Protection::Rc4, cmFlateDecode, "rc4"},
    {Protection::Aes, cmFlateDecode, "aes"},
};

// Spooled data is read from a range of the spool file, while memory data has some other source
// type.
bool isSpooled(const TPdfStreamObject &s) {
    return dynamic_cast<const TPdfFileRangeSource *>(&s.Source()) != nullptr;
}

// Pseudo-random drawing, so that the page content deflates to well over a kilobyte.
void drawLongContent(TPdfPage &page) {
    // A fixed seed draws the same 400 rectangles on every run, which the byte-for-byte comparisons
    // need.
    quint32 s = 12345;
    for (int i = 0; i < 400; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so this overflows without undefined behaviour.
        s = s * 1664525u + 1013904223u;
        // Different bit shifts give each value its own range: x 0..499 and y 0..699, the page size
        // used by build, width 0..89 and height 0..59.
        page.Rectangle(float(s % 500), float((s >> 9) % 700), float((s >> 3) % 90), float((s >> 5) % 60));
        page.Stroke();
    }
}

struct StreamStore : ::testing::Test {
    platform::PinnedClock clock{kWhen};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    // A 160 x 120 JPEG, later shown at the same size on the third page.
    QString jpeg = testsupport::MakeTestJpeg(dir + "photo.jpg", 160, 120);
    QString attachment = dir + "notes.bin";

    // Writes a 5000-byte attachment, the same bytes on every run, for the last page.
    void SetUp() override {
        QByteArray bytes(5000, '\0');
        quint32 s = 7;
        for (char &c : bytes) {
            s = s * 1103515245u + 12345u;
            // char keeps only the low 8 bits, so each byte is bits 16 to 23 of the state.
            c = char(s >> 16);
        }
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A document with text in two embedded font subsets, photos stored three ways, long and short
    // page content and an attached file, written into `out`; the document stays for inspection.
    void build(TPdfDocument &doc, const Variant &v, qint64 threshold, QIODevice *out,
               qint64 dictionaryThreshold = TPdfObjectTable::kDefaultDictionarySpoolThreshold) {
        // Streams whose data is larger than SpoolThreshold, and finished dictionaries past their
        // own threshold, are moved out of memory.
        doc.SpoolThreshold = threshold;
        doc.DictionarySpoolThreshold = dictionaryThreshold;
        doc.FileName = dir + "album.pdf";
        doc.SetAutoLaunch(false);
        doc.SetCompressionMethod(v.compression);
        // RC4 maps to the k40 key type and AES to aes128.
        if (v.protection != Protection::None) {
            doc.ActivateProtection = true;
            doc.SetCryptKeyType(v.protection == Protection::Rc4 ? k40 : aes128);
            doc.OwnerPassword = "owner";
            doc.UserPassword = "user";
            doc.ProtectOptions = {prPrint, prExtractContent};
        }
        // With no output stream the document writes to FileName.
        if (out)
            doc.SetOutputStream(out);
        doc.BeginDoc();
        // Fixed IVs (0, 7, 14, ... 105) make AES output repeat. The handler exists only after
        // BeginDoc, so they are set here.
        if (v.protection == Protection::Aes)
            static_cast<StandardCryptHandler *>(doc.CryptHandler())
                ->Security.SetIvSource([](unsigned char iv[16]) {
                    for (int i = 0; i < 16; ++i)
                        iv[i] = static_cast<unsigned char>(i * 7);
                });
        // Four pages, each created with AddPage except the first, which BeginDoc provides.
        for (int p = 0; p < 4; ++p) {
            if (p > 0)
                doc.AddPage();
            TPdfPage &page = *doc.CurrentPage();
            page.SetPageSize(psUserDefined);
            page.SetOrientation(vpoPortrait);
            page.SetPageWidth(500);
            page.SetPageHeight(700);
            page.SetFont("Arial", {}, 14, 0, false);
            page.UnicodeTextOutStr(40, 40, 0, QString::fromUtf8("Strona %1: zażółć gęślą jaźń").arg(p + 1));
            // Pages 0 and 2 add a second font, which gives the document two embedded subsets.
            if (p % 2 == 0) {
                page.SetFont("Courier New", TFontStyles{fsBold}, 11, 0, false);
                page.UnicodeTextOutStr(40, 80, 0, QString::fromUtf8("Opis ŁÓDŹ %1").arg(p));
            }
            // Only this page's content grows past the default spool threshold.
            if (p == 1)
                drawLongContent(page);
            if (p == 2) {
                page.ShowImage(doc.AddImageFromFile(jpeg, icJpeg), 50, 120, 160, 120, 0);
                page.ShowImage(doc.AddImage(testsupport::MakeTestImage(90, 70), icFlate), 50, 260, 90, 70, 0);
                // A one-bit picture, white with a black diagonal, stored with the CCITT filter.
                QImage mono(64, 40, QImage::Format_Mono);
                mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                mono.fill(1);
                for (int i = 0; i < 40; ++i)
                    mono.setPixel(i, i, 0);
                page.ShowImage(doc.AddImage(mono, icCCITT42), 50, 350, 64, 40, 0);
            }
            if (p == 3)
                page.AddFileAttachmentAnnotation("notes", attachment, {100, 100, 120, 130}, 0xFF);
        }
        doc.EndDoc();
    }

    // Returns the bytes written into the buffer.
    QByteArray write(const Variant &v, qint64 threshold, qint64 dictionaryThreshold) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Declared after the buffer, so the document is destroyed before the device it writes to.
        TPdfDocument doc;
        build(doc, v, threshold, &buffer, dictionaryThreshold);
        return buffer.data();
    }
};

} // namespace

TEST_F(StreamStore, WrittenBytesDoNotDependOnWhereStreamDataLived) {
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.name);
        // Three settings give the same bytes: everything in memory, everything spooled (threshold
        // 0), and the defaults.
        const QByteArray inMemory = write(v, kKeepAll, kKeepAll);
        EXPECT_EQ(write(v, 0, 0), inMemory);
        EXPECT_EQ(write(v, TPdfObjectTable::kDefaultSpoolThreshold,
                        TPdfObjectTable::kDefaultDictionarySpoolThreshold),
                  inMemory);

        const QString path = dir + v.name + QStringLiteral(".pdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inMemory);
        f.close();
        // An empty password selects the plain qpdf check; protected variants are opened with the
        // user password.
        const QString password = v.protection == Protection::None ? "" : "user";
        if (password.isEmpty()) {
            EXPECT_TRUE(testsupport::QpdfClean(path));
        } else {
            // The check must exit cleanly and print no warning on either output.
            const auto check = testsupport::RunTool("qpdf", {"--check", "--password=" + password, path});
            EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
            EXPECT_FALSE(check.out.contains("WARNING") || check.err.contains("WARNING"));
        }
        const QString text = testsupport::PdfText(path, password);
        // Text from the last page and from page 2's second font proves that both subsets decode.
        EXPECT_TRUE(text.contains(QString::fromUtf8("Strona 4: zażółć gęślą jaźń"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("Opis ŁÓDŹ 2"))) << text.toStdString();
    }
}

TEST_F(StreamStore, DeflatedDataIsZlibsOneCallOutputAtLevelNine) {
    TPdfDocument doc;
    // Threshold 0 reads every stream back from the spool file.
    build(doc, kVariants[0], 0, nullptr);
    int flate = 0;
    for (const auto &o : doc.ObjectList()) {
        if (o->ObjectType() != otStream)
            continue;
        auto *s = static_cast<TPdfStreamObject *>(o.get());
        const TPdfObject *filter = s->Dictionary()->ValueByKey("Filter");
        // Only streams with exactly one filter, FlateDecode, are compared; JPEG and CCITT pictures
        // are skipped.
        if (!filter || filter->ObjectType() != otArray ||
            static_cast<const TPdfArrayObject *>(filter)->ItemCount() != 1)
            continue;
        const auto *name = static_cast<const TPdfArrayObject *>(filter)->GetIndexedItem(0);
        if (static_cast<const TPdfNameObject *>(name)->Value != "FlateDecode")
            continue;
        const QByteArray stored = s->ReadAll();
        const QByteArray plain = DecodeWithFilter(stored, "FlateDecode");
        // compressBound gives the largest size deflate can produce, and the array is cut to the
        // real size afterwards.
        uLongf size = compressBound(uLong(plain.size()));
        QByteArray oneCall(qsizetype(size), '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(oneCall.data()), &size,
                            reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), 9),
                  Z_OK);
        // Stored data must equal a single compress2 call at level 9 on the decoded bytes.
        oneCall.resize(qsizetype(size));
        EXPECT_EQ(stored, oneCall) << "object " << s->ID.ObjectNumber;
        ++flate;
    }
    // four page contents, six font programs, six ToUnicode maps, one picture
    EXPECT_EQ(flate, 17);
}

TEST_F(StreamStore, LongDataLeavesMemoryWhenItsPageIsReleased) {
    TPdfDocument doc;
    doc.FileName = dir + "early.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    TPdfPage &first = *doc.CurrentPage();
    first.SetFont("Arial", {}, 14, 0, false);
    first.UnicodeTextOutStr(40, 40, 0, QStringLiteral("Long content"));
    // The long drawing pushes the first page's content past the default threshold.
    drawLongContent(first);
    TPdfStreamObject *contents = first.ContentsStream();
    // AddPage releases the first page, which moves its long content to the spool file.
    doc.AddPage();
    doc.CurrentPage()->UnicodeTextOutStr(40, 40, 0, QStringLiteral("x"));

    EXPECT_TRUE(isSpooled(*contents));
    // The second page is still current and its content is short, so it stays in memory.
    EXPECT_FALSE(isSpooled(*doc.CurrentPage()->ContentsStream()));
    int fontPrograms = 0;
    // A Length1 entry marks an embedded font program; only those larger than the default threshold
    // are counted.
    for (const auto &o : doc.ObjectList())
        if (o->ObjectType() == otStream &&
            static_cast<TPdfStreamObject *>(o.get())->Dictionary()->FindValue("Length1") >= 0 &&
            static_cast<TPdfStreamObject *>(o.get())->DataSize() > TPdfObjectTable::kDefaultSpoolThreshold) {
            EXPECT_TRUE(isSpooled(*static_cast<TPdfStreamObject *>(o.get())));
            ++fontPrograms;
        }
    EXPECT_EQ(fontPrograms, 1); // the first page's subset; the second page's comes with its release

    // the released page's dictionary and its font dictionaries are parked, the current page's not
    EXPECT_TRUE(doc.PageList[0].Page->ItemsSpooled());
    EXPECT_FALSE(doc.PageList[1].Page->ItemsSpooled());
    std::vector<TPdfDictionaryObject *> parked;
    for (const auto &o : doc.ObjectList())
        if (o->ObjectType() == otDictionary && static_cast<TPdfDictionaryObject *>(o.get())->ItemsSpooled())
            parked.push_back(static_cast<TPdfDictionaryObject *>(o.get()));
    EXPECT_EQ(parked.size(), 4u); // page, font, descriptor, CIDFont
    doc.EndDoc();
    for (TPdfDictionaryObject *d : parked)
        EXPECT_TRUE(d->ItemsSpooled()); // writing did not bring them back
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_TRUE(testsupport::PdfText(doc.FileName).contains(QStringLiteral("Long content")));
}

// Checked for threshold 0, the default and kKeepAll.
TEST_F(StreamStore, ThresholdDecidesWhereEveryStreamLivesAndMemoryHoldsNoSpareCapacity) {
    for (const qint64 threshold : {qint64(0), TPdfObjectTable::kDefaultSpoolThreshold, kKeepAll}) {
        SCOPED_TRACE(threshold);
        TPdfDocument doc;
        build(doc, kVariants[0], threshold, nullptr);
        int streams = 0;
        for (const auto &o : doc.ObjectList()) {
            if (o->ObjectType() != otStream)
                continue;
            const auto &s = *static_cast<TPdfStreamObject *>(o.get());
            ++streams;
            // The comparison is strict: data exactly at the threshold stays in memory, and with 0
            // every non-empty stream is spooled.
            EXPECT_EQ(isSpooled(s), s.DataSize() > threshold) << "object " << s.ID.ObjectNumber;
            // Data kept in memory is trimmed, so its capacity equals its size.
            if (const auto *memory = dynamic_cast<const TPdfMemorySource *>(&s.Source()))
                EXPECT_EQ(memory->Bytes().capacity(), memory->Bytes().size())
                    << "object " << s.ID.ObjectNumber;
        }
        EXPECT_EQ(streams, 20); // 17 deflated, the JPEG, the fax picture, the attached file
    }
}
