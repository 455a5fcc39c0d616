// Protected documents end to end: the Encrypt dictionary, the trailer, and what qpdf, poppler and
// pdfimages make of the encrypted strings, streams and spooled images.
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/security/PdfEncrypt.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace pdf;
using testsupport::RunTool;

namespace {

// The protected output depends on the clock, so every build uses this fixed instant; the test that
// moves the clock by one second relies on this to compare two builds that differ only in time.
const QDateTime kWhen(QDate(2026, 5, 4), QTime(13, 14, 15, 678));

// Gives an empty array when the file cannot be opened, so later startsWith and contains checks
// fail instead of throwing.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Searches for the "\nN 0 obj\n" header and returns the text from the number up to, but not
// including, "endobj". The leading newline keeps n = 2 from matching "12 0 obj". Gives an empty
// array when the header is absent.
QByteArray ObjectText(const QByteArray &pdf, int n) {
    const qsizetype at = pdf.indexOf("\n" + QByteArray::number(n) + " 0 obj\n");
    return at < 0 ? QByteArray() : pdf.mid(at + 1, pdf.indexOf("endobj", at) - at - 1);
}

// Holds what a build leaves for the checks. The key and the owner and user entries come from the
// security handler and stay empty for an unprotected build.
struct Built {
    QString path;
    QString jpeg;
    QByteArray key;
    QByteArray owner;
    QByteArray user;
};

// A page of text in a standard font, a photo large enough to be spooled, a palette image (its
// lookup is a hex string), a Polish title and a string in a direct dictionary made without parent.
Built BuildDocument(const QString &dir, const QString &name, bool protect, TPdfKeyType type,
                    const QByteArray &userPassword = "user-pw") {
    Built b;
    b.path = dir + name;
    // The 900×700 photo is the spooled image; the test later compares the copy pdfimages extracts
    // byte for byte against this file.
    b.jpeg = testsupport::MakeTestJpeg(dir + name + ".jpg", 900, 700, 100);
    TPdfDocument doc;
    doc.FileName = b.path;
    doc.SetAutoLaunch(false);
    doc.Title = QString::fromUtf8("Album Zażółć");
    // The key type matters only here; a plain build ignores it.
    if (protect) {
        doc.ActivateProtection = true;
        doc.SetCryptKeyType(type);
        doc.OwnerPassword = "owner-pw";
        doc.UserPassword = userPassword;
        // qpdf later reports these as low-resolution printing allowed and modifying not allowed,
        // encoded as P -60 at revision 2 and -3388 at revisions 3 and 4.
        doc.ProtectOptions = {prPrint, prExtractContent};
    }
    doc.BeginDoc();
    // This string is checked as "(plain words)" in object 1 after decryption. That only works if
    // it was encrypted with the number of the catalog that holds it.
    auto check = std::make_unique<TPdfDictionaryObject>(nullptr);
    check->AddStringValue("Text", "plain words");
    doc.Catalog()->AddValue("VellumoCheck", std::move(check));

    TPdfPage *page = doc.CurrentPage();
    TPdfDictionaryObject *font = doc.CreateIndirectDictionary();
    font->AddNameValue("Type", "Font");
    font->AddNameValue("Subtype", "Type1");
    font->AddNameValue("BaseFont", "Helvetica");
    page->FontResources()->AddValue("F1", font);
    page->SaveToPageStream("BT /F1 14 Tf 40 700 Td (Hello protected album) Tj ET");
    page->ShowImage(doc.AddImageFromFile(b.jpeg, icJpeg), 40, 200, 300, 233, 0);
    // Pixels set by (x + y) % 2 form a checkerboard, so (0,0) takes the first colour and (1,0) the
    // second; the test reads exactly these two pixels back.
    QImage palette(5, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(200, 10, 30), qRgb(0, 90, 180)});
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 2; ++y)
            palette.setPixel(x, y, uint((x + y) % 2));
    page->ShowImage(doc.AddImage(palette, icFlate), 40, 500, 50, 20, 0);
    // SecurityOf yields null without protection, which leaves the key and entries empty, as the
    // unprotected test expects.
    if (const StandardSecurity *sec = SecurityOf(doc)) {
        b.key = sec->EncryptionKey();
        b.owner = sec->OwnerEntry();
        b.user = sec->UserEntry();
    }
    doc.EndDoc();
    return b;
}

// Every test runs with the clock pinned to kWhen and a scoped scripted UI, and writes into the
// test directory.
struct SecurityFixture : ::testing::Test {
    platform::PinnedClock clock{kWhen};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
};

// One row per key type: the file header, the Encrypt dictionary text up to /O, and lines expected
// in qpdf's encryption report.
struct KeyCase {
    TPdfKeyType type;
    const char *name;
    const char *header;
    const char *encryptPrefix; // the Encrypt dictionary up to /O
    const char *revisionLine;
    const char *permissionLine;
    const char *extractLine; // prExtractContent is a revision 3 bit
};

// Makes gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class ProtectedDocument : public SecurityFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ProtectedDocument, WritesTheHandlersEntriesAndDecryptsToTheUnprotectedDocument) {
    const KeyCase &c = GetParam();
    const Built plain = BuildDocument(dir, "plain.pdf", false, c.type);
    const Built b = BuildDocument(dir, "protected.pdf", true, c.type);
    ASSERT_TRUE(testsupport::QpdfClean(plain.path));
    testsupport::KeepArtifact(b.path);
    const QByteArray pdf = ReadFile(b.path);

    EXPECT_TRUE(pdf.startsWith(c.header));
    // Object 2 must be the Encrypt dictionary, written one "/Key value " entry per line.
    EXPECT_TRUE(ObjectText(pdf, 2).startsWith(QByteArray("2 0 obj\n<< \n") + c.encryptPrefix))
        << ObjectText(pdf, 2).left(300).toStdString();
    // The identifier is 16 bytes, shown as 32 hex digits after "/ID [<". Both array elements must
    // be the same value, and the trailer lines end in CRLF.
    const QByteArray fileId = pdf.mid(pdf.indexOf("/ID [<") + 6, 32);
    EXPECT_TRUE(pdf.contains("/Encrypt 2 0 R\r\n/ID [<" + fileId + "> <" + fileId + ">]\r\n"));
    // Neither the catalog string nor the page content may appear in clear text.
    EXPECT_FALSE(pdf.contains("plain words"));
    EXPECT_FALSE(pdf.contains("Hello protected"));

    // Both the user and the owner password must open the file and report the same key and
    // permissions.
    for (const char *password : {"user-pw", "owner-pw"}) {
        auto show = RunTool("qpdf", {"--show-encryption", "--show-encryption-key",
                                     QString("--password=") + password, b.path});
        ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
        EXPECT_TRUE(show.out.contains(c.revisionLine)) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains(c.permissionLine)) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains("Encryption key = " + b.key.toHex() + "\n")) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains("print low resolution: allowed")) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains(c.extractLine)) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains("modify anything: not allowed")) << show.out.toStdString();
    }
    auto check = RunTool("qpdf", {"--check", "--password=user-pw", b.path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    const QString decrypted = dir + "decrypted.pdf";
    ASSERT_EQ(RunTool("qpdf", {"--decrypt", "--password=user-pw", b.path, decrypted}).exitCode, 0);
    EXPECT_TRUE(testsupport::QpdfClean(decrypted));
    const QString text = testsupport::PdfText(decrypted);
    EXPECT_TRUE(text.contains("Hello protected album"));
    // After decryption, the text must equal that of the unprotected build exactly.
    EXPECT_EQ(text, testsupport::PdfText(plain.path));
    EXPECT_TRUE(
        QString::fromUtf8(RunTool("pdfinfo", {decrypted}).out).contains(QString::fromUtf8("Album Zażółć")));
    // a string of a direct dictionary made without parent is decrypted with its holder's number
    EXPECT_TRUE(RunTool("qpdf", {"--show-object=1", decrypted}).out.contains("(plain words)"));

    // the spooled photo, encrypted chunk by chunk, comes back byte for byte
    const QString prefix = dir + "img";
    // -j writes the DCT stream unchanged as a .jpg, so the cmp below proves that the chunk-wise
    // encrypted stream decrypts to the original. The photo is image 000 and the palette image 001.
    ASSERT_EQ(RunTool("pdfimages", {"-upw", "user-pw", "-j", b.path, prefix}).exitCode, 0);
    EXPECT_EQ(RunTool("cmp", {prefix + "-000.jpg", b.jpeg}).exitCode, 0);
    // the palette's hex lookup string decrypts to the colours
    ASSERT_EQ(RunTool("pdfimages", {"-png", decrypted, dir + "pal"}).exitCode, 0);
    const QImage pal(dir + "pal-001.png");
    EXPECT_EQ(pal.pixel(0, 0), qRgb(200, 10, 30));
    EXPECT_EQ(pal.pixel(1, 0), qRgb(0, 90, 180));

    // A wrong password must be refused by qpdf and by pdftotext.
    auto wrong = RunTool("qpdf", {"--check", "--password=wrong", b.path});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE((wrong.out + wrong.err).contains("invalid password"));
    EXPECT_NE(RunTool("pdftotext", {"-upw", "wrong", b.path, "-"}).exitCode, 0);
}

// Only the AES case expects a 1.6 header. Each instance is named from KeyCase::name.
INSTANTIATE_TEST_SUITE_P(
    KeyTypes, ProtectedDocument,
    ::testing::Values(
        KeyCase{k40, "k40", "%PDF-1.5\n", "/Filter /Standard \n/V 1 \n/R 2 \n/P -60 \n/O (", "R = 2",
                "P = -60", "extract for accessibility: not allowed"},
        KeyCase{k128, "k128", "%PDF-1.5\n", "/Filter /Standard \n/V 2 \n/R 3 \n/Length 128 \n/P -3388 \n/O (",
                "R = 3", "P = -3388", "extract for accessibility: allowed"},
        KeyCase{aes128, "aes128", "%PDF-1.6\n",
                "/Filter /Standard \n/StmF /StdCF \n/V 4 \n/R 4 \n/CF << /StdCF << /Length 16 /CFM /AESV2 "
                "/AuthEvent /DocOpen >> >> \n/StrF /StdCF \n/Length 128 \n/P -3388 \n/O (",
                "R = 4", "P = -3388", "extract for accessibility: allowed"}),
    [](const auto &info) { return std::string(info.param.name); });

// Without protection, the file has neither /Encrypt nor /ID, and the catalog string stays
// readable.
TEST_F(SecurityFixture, UnprotectedDocumentHasNoEncryptAndNoIdentifier) {
    const Built b = BuildDocument(dir, "open.pdf", false, k128);
    ASSERT_TRUE(testsupport::QpdfClean(b.path));
    const QByteArray pdf = ReadFile(b.path);
    EXPECT_FALSE(pdf.contains("/Encrypt"));
    EXPECT_FALSE(pdf.contains("/ID ["));
    EXPECT_TRUE(pdf.contains("(plain words)"));
    EXPECT_TRUE(b.key.isEmpty());
}

// With the same passwords one second later, the owner entry stays equal while the key and the user
// entry change, so only the latter depend on the build time.
TEST_F(SecurityFixture, SamePasswordsAtAnotherTimeGiveAnotherIdentifierAndKey) {
    const Built first = BuildDocument(dir, "a.pdf", true, k128);
    Built second;
    {
        platform::PinnedClock later(kWhen.addSecs(1));
        second = BuildDocument(dir, "a.pdf", true, k128);
    }
    EXPECT_EQ(first.owner, second.owner);
    EXPECT_NE(first.key, second.key);
    EXPECT_NE(first.user, second.user);
}

// With an empty user password, text extracts straight from the protected file without giving any
// password.
TEST_F(SecurityFixture, EmptyUserPasswordOpensWithoutAsking) {
    const Built b = BuildDocument(dir, "nouser.pdf", true, aes128, "");
    EXPECT_TRUE(testsupport::QpdfClean(b.path));
    EXPECT_TRUE(testsupport::PdfText(b.path).contains("Hello protected album"));
}

} // namespace
