// Loading PDF files into the object model and writing them again: our own files, qpdf's
// rewrites of them, hand-made files for the parser's corners, and damaged input.
#include "tests/pdf/reader/MiniPdf.h"
#include "tests/pdf/reader/OwnPdf.h"

#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

// Each test gets a clock held at one fixed moment and a scripted UI for as long as the fixture
// lives, plus `dir`, the directory that every input and output name is appended to as it stands.
struct ReaderFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();

    // A file of our writer with one line of text per page.
    QString writeOwn(const QString &name, const QStringList &texts) {
        // Returns the path that the helper gives back, so callers use it rather than building `dir
        // + name` again.
        return ownpdf::WriteTextPages(dir + name, texts);
    }

    // Loads `in`, starts, ends into `out`; returns the page count the load gave.
    int rewrite(const QString &in, const QString &out) {
        TPdfDocument doc;
        const int pages = doc.LoadFromFile(in);
        // Setting FileName after the load sends the output to `out` and leaves the input file as
        // it was.
        doc.FileName = out;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        // Nothing is drawn between BeginDoc and EndDoc, so the output holds only the loaded pages,
        // written again.
        doc.EndDoc();
        return pages;
    }

    QString save(minipdf::Builder &b, const QString &name) {
        const QString path = dir + name;
        // A non-fatal check: the path is returned even when saving failed, and the later steps of
        // the test then fail on their own.
        EXPECT_TRUE(b.Save(path));
        return path;
    }
};

std::unique_ptr<TPdfDocument> loadBytes(const QByteArray &bytes, int *pages = nullptr) {
    auto doc = std::make_unique<TPdfDocument>();
    // QBuffer takes a pointer to a non-const QByteArray, so it gets a local copy of `bytes`.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // An exception from the load passes straight to the caller, so `*pages` is left untouched for
    // a refused file.
    const int n = doc->LoadFromStream(buffer);
    if (pages)
        *pages = n;
    return doc;
}

} // namespace

using PdfReader = ReaderFixture;

// --- round trips -----------------------------------------------------------------------------------

TEST_F(PdfReader, OwnFileLoadsAndIsWrittenAgainWithItsPagesAndText) {
    // Three pages, written by the project's own writer, with text that differs by page.
    const QString in = writeOwn("own.pdf", {"Erste Seite", "Zweite Seite", "Dritte Seite"});
    const QString out = dir + "own-again.pdf";
    EXPECT_EQ(rewrite(in, out), 3);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    EXPECT_EQ(ownpdf::PdfinfoPages(out), 3);
    const QString text = testsupport::PdfText(out);
    EXPECT_TRUE(text.contains("Erste Seite") && text.contains("Zweite Seite") &&
                text.contains("Dritte Seite"))
        << text.toStdString();
    // Checks the order as well as the presence: the first page's text must come before the third's
    // in the extracted text, so the pages cannot have been reordered.
    EXPECT_LT(text.indexOf("Erste"), text.indexOf("Dritte"));
}

TEST_F(PdfReader, QpdfRewritesOfOwnFilesLoadAndWriteAgain) {
    // The non-ASCII text checks that Unicode text survives a load of a file someone else rewrote.
    const QString own = writeOwn("source.pdf", {QString::fromUtf8("Zażółć gęślą"), "Second page"});
    // Every variant turns object streams off, so these files keep classic cross-reference tables;
    // the next test covers the stream forms.
    const std::vector<std::pair<QString, QStringList>> variants = {
        {"qdf.pdf", {"--qdf", "--object-streams=disable"}},
        {"plain.pdf", {"--object-streams=disable"}},
        {"linearized.pdf", {"--linearize", "--object-streams=disable"}},
    };
    for (const auto &[name, args] : variants) {
        SCOPED_TRACE(name.toStdString());
        const QString made = dir + name;
        const auto r = testsupport::RunTool("qpdf", QStringList(args) << own << made);
        // qpdf exits with 3 when it succeeds with warnings, and that counts as a usable rewrite
        // here.
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
        const QString out = dir + "again-" + name;
        EXPECT_EQ(rewrite(made, out), 2);
        EXPECT_TRUE(testsupport::QpdfClean(out));
        EXPECT_EQ(ownpdf::PdfinfoPages(out), 2);
        const QString text = testsupport::PdfText(out);
        EXPECT_TRUE(text.contains(QString::fromUtf8("Zażółć gęślą")) && text.contains("Second page"))
            << text.toStdString();
    }
}

// Whether a written file keeps to a classic table: no cross-reference or object streams.
void expectClassicTable(const QString &path) {
    // Reads the raw bytes, so "/ObjStm" or "/XRef" anywhere in the file, even inside page content,
    // would fail the check; the texts these tests write contain neither.
    const QByteArray bytes = ownpdf::ReadFile(path);
    // The writer's table keyword is expected on a line ending in CR LF.
    EXPECT_TRUE(bytes.contains("\nxref\r\n"));
    EXPECT_FALSE(bytes.contains("/ObjStm"));
    EXPECT_FALSE(bytes.contains("/XRef"));
}

TEST_F(PdfReader, CrossReferenceAndObjectStreamsLoadAndAreWrittenWithAClassicTable) {
    const QString own = writeOwn("modern-source.pdf", {"Modern one", "Modern two", "Modern three"});
    // Each variant generates object streams, so qpdf writes a cross-reference stream; this is
    // asserted before the load, so that a failure here points at the tool and not at the reader.
    const std::vector<std::pair<QString, QStringList>> variants = {
        {"object-streams.pdf", {"--object-streams=generate"}},
        {"object-streams-qdf.pdf", {"--qdf", "--object-streams=generate"}},
        {"object-streams-linearized.pdf", {"--linearize", "--object-streams=generate"}},
        {"object-streams-uncompressed.pdf", {"--object-streams=generate", "--stream-data=uncompress"}},
    };
    for (const auto &[name, args] : variants) {
        SCOPED_TRACE(name.toStdString());
        const QString made = dir + name;
        const auto r = testsupport::RunTool("qpdf", QStringList(args) << own << made);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err.toStdString();
        ASSERT_TRUE(ownpdf::ReadFile(made).contains("/XRef"));

        TPdfDocument doc;
        ASSERT_EQ(doc.LoadFromFile(made), 3);
        // These pages hold only plain text, and the simple-text check is expected to be true even
        // though their objects were read from object streams.
        EXPECT_TRUE(doc.GetIsHaveSimpleText());
        TPdfDocument copy;
        copy.FileName = dir + "copied-" + name;
        copy.SetAutoLaunch(false);
        copy.BeginDoc();
        // A new document starts with one page of its own. The third argument is the position the
        // copy takes, and the source index 2 is the third page, "Modern three".
        copy.CopyPageFromDocument(doc, 2, 0);
        copy.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(copy.FileName));
        EXPECT_TRUE(testsupport::PdfText(copy.FileName).contains("Modern three"));

        // The same loaded document, which has just served as a copy source, is then edited and
        // written, so a copy must leave its source usable.
        doc.FileName = dir + "deleted-" + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        // Page indexes start at zero: deleting 1 removes "Modern two", as the text check below
        // confirms.
        doc.DeletePage(1);
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        // Although the input used streams, the output falls back to a classic table.
        expectClassicTable(doc.FileName);
        const QString text = testsupport::PdfText(doc.FileName);
        EXPECT_TRUE(text.contains("Modern one") && text.contains("Modern three") &&
                    !text.contains("Modern two"))
            << text.toStdString();
    }
}

TEST_F(PdfReader, HybridFilesAndStreamUpdatesLoadTheNewestObjects) {
    // Every page variant shares font 3 and differs only in the number of its content stream.
    const auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
               QByteArray::number(contents) + " 0 R >>";
    };
    // The objects handed to AddStreamSection for packing; object 6 is filler in the first case and
    // holds a stream length in the third.
    const std::vector<minipdf::Object> packed = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 300 200] >>"},
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {4, page(5)},
        {6, "42"}};
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray text;
    };
    std::vector<Case> cases;
    {
        // Case "hybrid": the content stream, object 5, is given apart from the packed objects.
        minipdf::Builder b("%PDF-1.5");
        b.AddStreamSection({{5, minipdf::Stream("", minipdf::TextContent("Hybrid"))}}, packed, 7, 8,
                           "/Root 1 0 R", -1, true);
        cases.push_back({"hybrid", b.Data(), "Hybrid"});
    }
    {
        // A classic file updated by a cross-reference stream whose /Prev leads back to the table.
        minipdf::Builder b;
        // `first` is the offset of the older section, and it becomes the /Prev of the update
        // written next.
        const qint64 first =
            b.AddSection(minipdf::SimpleDocument({minipdf::TextContent("Old text")}), "/Root 1 0 R");
        // The update replaces only object 5, the content; the catalog, page tree and font still
        // come from the older table.
        b.AddStreamSection({{5, minipdf::Stream("", minipdf::TextContent("Streamed update"))}}, {}, 0, 9,
                           "/Root 1 0 R", first);
        cases.push_back({"stream updating a table", b.Data(), "Streamed update"});
    }
    {
        // Two stream sections; the newer object stream replaces the page. The older stream's
        // /Length lies in the older object stream.
        minipdf::Builder b("%PDF-1.5");
        std::vector<minipdf::Object> older = packed;
        // Object 6 now holds the byte count of "Old!" content, so the old stream's /Length 6 0 R
        // can be resolved only by reading the older object stream first.
        older.back().body = QByteArray::number(minipdf::TextContent("Old!").size());
        const qint64 first = b.AddStreamSection(
            {{5, "<< /Length 6 0 R >>\nstream\n" + minipdf::TextContent("Old!") + "\nendstream"}}, older, 7,
            8, "/Root 1 0 R");
        // The newer section rebinds page 4 to content object 10, which leaves object 5 with no
        // reference.
        b.AddStreamSection({{10, minipdf::Stream("", minipdf::TextContent("Newest page"))}}, {{4, page(10)}},
                           11, 12, "/Root 1 0 R", first);
        cases.push_back({"stream updating a stream", b.Data(), "Newest page"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same input path.
        const QString in = dir + "hand-made.pdf";
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // qpdf --check has to accept each hand-made file first, so that a failure further down
        // lies with the reader and not with the builder.
        const QString check = QString::fromUtf8(testsupport::RunTool("qpdf", {"--check", in}).out);
        ASSERT_TRUE(check.contains("No syntax or stream encoding errors")) << check.toStdString();
        const QString out = dir + "hand-made-again.pdf";
        EXPECT_EQ(rewrite(in, out), 1);
        EXPECT_TRUE(testsupport::QpdfClean(out));
        expectClassicTable(out);
        // An exact match after trimming: the text of the older objects must not appear at all.
        EXPECT_EQ(testsupport::PdfText(out).trimmed(), QString::fromLatin1(c.text));
    }
}

TEST_F(PdfReader, BytesBeforeTheHeaderAreSkipped) {
    const QString own = writeOwn("wrapped-source.pdf", {"Wrapped"});
    const QString packed = dir + "wrapped-packed.pdf";
    const testsupport::ToolResult qpdf = testsupport::RunTool("qpdf", {"--object-streams=generate", own, packed});
    ASSERT_EQ(qpdf.exitCode, 0) << qpdf.err.toStdString();
    for (const QString &source : {own, packed}) {
        SCOPED_TRACE(source.toStdString());
        // The junk is 32 bytes of header line, 900 'x' bytes and CR LF, so the PDF header starts
        // 934 bytes in.
        const QByteArray junk = "Content-Type: application/pdf\r\n" + QByteArray(900, 'x') + "\r\n";
        const QByteArray wrapped = junk + ownpdf::ReadFile(source);
        int pages = 0;
        auto doc = loadBytes(wrapped, &pages);
        EXPECT_EQ(pages, 1);
        // Both the own file and the qpdf output are expected to report version 1.5.
        EXPECT_EQ(doc->Version, pdf15);
        // Offsets that count from the first byte of the file are found too.
        minipdf::Builder b(junk + "%PDF-1.4");
        b.AddSection(minipdf::SimpleDocument({minipdf::TextContent("Absolute")}), "/Root 1 0 R");
        EXPECT_EQ(loadBytes(b.Data())->PagesCount(), 1);
    }
    // Too far from the start it is no header.
    EXPECT_THROW(loadBytes(QByteArray(1100, ' ') + ownpdf::ReadFile(own)), platform::Exception);
}

TEST_F(PdfReader, IncrementalUpdateLoadsTheNewestObjectAndDeletesTheOlder) {
    minipdf::Builder b;
    const qint64 first =
        b.AddSection(minipdf::SimpleDocument({minipdf::TextContent("Old text")}), "/Root 1 0 R");
    // The second section replaces only object 5, the content stream, and chains back to the first
    // section through `first`.
    b.AddSection({{5, minipdf::Stream("", minipdf::TextContent("New text"))}}, "/Root 1 0 R", first);
    const QString in = save(b, "updated.pdf");
    {
        auto doc = loadBytes(b.Data());
        int deleted = 0;
        // The older object 5 stays in the object list but is marked deleted; exactly one stream is
        // expected in that state.
        for (const auto &o : doc->ObjectList())
            if (o->IsDeleted && o->ObjectType() == otStream)
                ++deleted;
        EXPECT_EQ(deleted, 1);
    }
    const QString out = dir + "updated-again.pdf";
    EXPECT_EQ(rewrite(in, out), 1);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    const QString text = testsupport::PdfText(out);
    EXPECT_TRUE(text.contains("New text")) << text.toStdString();
    // The old text must be gone from the written file, not merely hidden behind the new one.
    EXPECT_FALSE(text.contains("Old text"));
}

TEST_F(PdfReader, TwoLevelPageTreeBecomesOneRootAndPagesKeepInheritedAttributes) {
    minipdf::Builder b("%PDF-1.7");
    // Node 3 is an intermediate node carrying /Rotate 90 and the font resources for pages 4 and 5.
    // Page 5 has its own box of 400 x 100, and page 6 hangs directly under the root with resources
    // of its own.
    b.AddSection(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 300 200] >>"},
         {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 "
             "/Resources << /Font << /F1 9 0 R >> >> >>"},
         {4, "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>"},
         {5, "<< /Type /Page /Parent 3 0 R /Contents 8 0 R /MediaBox [0 0 400 100] >>"},
         {6, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents 10 0 R >>"},
         {7, minipdf::Stream("", minipdf::TextContent("Alpha"))},
         {8, minipdf::Stream("", minipdf::TextContent("Beta"))},
         {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         {10, minipdf::Stream("", minipdf::TextContent("Gamma"))}},
        "/Root 1 0 R");
    const QString in = save(b, "tree.pdf");
    auto doc = loadBytes(b.Data());
    EXPECT_EQ(doc->Version, pdf17);
    ASSERT_EQ(doc->PageList.size(), 3u);
    // The page list follows the tree in order, 4, 5, 6, so index 0 is page 4 and index 2 is page
    // 6.
    EXPECT_EQ(doc->PageList[0].ObjectNumber, 4);
    EXPECT_EQ(doc->PageList[2].ObjectNumber, 6);
    EXPECT_TRUE(doc->DefaultPageBoxKnown);
    // Flattening the tree into one root marks the intermediate node 3 as deleted.
    EXPECT_TRUE(doc->DictionaryAt(doc->IndexOfObject(doc->GetObjectByNumber({3, 0})))->IsDeleted);

    const QString out = dir + "tree-again.pdf";
    EXPECT_EQ(rewrite(in, out), 3);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    // With -f 1 -l 3, pdfinfo prints a size line and a rot line for every page.
    const QString info =
        QString::fromUtf8(testsupport::RunTool("pdfinfo", {"-f", "1", "-l", "3", out}).out).simplified();
    // Page 1 inherits the root's box and node 3's rotation, page 2 keeps its own box, and page 3,
    // which sits outside node 3, stays at rotation 0.
    EXPECT_TRUE(info.contains("Page 1 size: 300 x 200")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page 2 size: 400 x 100")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page 1 rot: 90")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page 3 rot: 0")) << info.toStdString();
    const QString text = testsupport::PdfText(out);
    EXPECT_TRUE(text.contains("Alpha") && text.contains("Beta") && text.contains("Gamma"))
        << text.toStdString();
}

TEST_F(PdfReader, PagesWithoutResourcesGetEmptyOnesAndCanBeEditedAndCopied) {
    minipdf::Builder b;
    // Page 3 has no /Resources at all, and page 4 points at object 77, which does not exist; both
    // pages share content stream 5, which draws only a line.
    b.AddSection({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                  {4, "<< /Type /Page /Parent 2 0 R /Resources 77 0 R /Contents 5 0 R >>"},
                  {5, minipdf::Stream("", "0 0 m 100 100 l S")}},
                 "/Root 1 0 R");
    const QString in = save(b, "no-resources.pdf");
    TPdfDocument doc;
    ASSERT_EQ(doc.LoadFromFile(in), 2);
    doc.FileName = dir + "no-resources-edited.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    // Drawing text is done on both pages, each of which depends on the empty resources the load
    // gave it; SetCurrentPageNumber(1) moves to the second page.
    doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Drawn later");
    doc.SetCurrentPageNumber(1);
    doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Also drawn");
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QString text = testsupport::PdfText(doc.FileName);
    EXPECT_TRUE(text.contains("Drawn later") && text.contains("Also drawn")) << text.toStdString();

    TPdfDocument source;
    source.LoadFromFile(in);
    TPdfDocument copy;
    copy.FileName = dir + "no-resources-copied.pdf";
    copy.SetAutoLaunch(false);
    copy.BeginDoc();
    // The page without resources is copied to position 1, after the new document's own page, which
    // is why two pages are expected.
    copy.CopyPageFromDocument(source, 0, 1);
    copy.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "On the copy");
    copy.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(copy.FileName));
    EXPECT_EQ(ownpdf::PdfinfoPages(copy.FileName), 2);
    EXPECT_TRUE(testsupport::PdfText(copy.FileName).contains("On the copy"));
}

// --- values ----------------------------------------------------------------------------------------

TEST_F(PdfReader, ValuesParseAsWritten) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
    // In PDF terms, /Escapes is (x\) \\\(\101\n): the characters x, ")", space, "\", "(", octal
    // 101 = "A" and a newline, which gives the expected "x) \(A" plus the newline. /Tail is
    // (ends\\), giving "ends\".
    objs.push_back({20, "<< /Pi 3.14159265358 /Neg -0.5 /Twelve 12 /Half .5 "
                        "/Nested (a (b) c) /Escapes (x\\) \\\\\\(\\101\\n) /Tail (ends\\\\) "
                        "/Hex <48 65 6c6C 6> /Name /A#20B /Empty <<   >> /Ref [1 0 R] /Box [0 0 595.5 842] "
                        "/Repeat 1 /Repeat 2 /Flag TRUE /Nothing null >>"});
    b.AddSection(objs, "/Root 1 0 R");
    auto doc = loadBytes(b.Data());
    auto *d = static_cast<TPdfDictionaryObject *>(doc->GetObjectByNumber({20, 0}));
    ASSERT_TRUE(d);
    auto num = [&](const char *k) { return static_cast<TPdfNumericObject *>(d->ValueByKey(k))->Value(); };
    auto str = [&](const char *k) { return static_cast<TPdfStringObject *>(d->ValueByKey(k)); };
    EXPECT_FLOAT_EQ(num("Pi"), 3.14159265f);
    EXPECT_FLOAT_EQ(num("Neg"), -0.5f);
    EXPECT_EQ(num("Twelve"), 12);
    EXPECT_FLOAT_EQ(num("Half"), 0.5f);
    EXPECT_EQ(str("Nested")->Value, "a (b) c");
    EXPECT_EQ(str("Escapes")->Value, "x) \\(A\n");
    EXPECT_EQ(str("Tail")->Value, "ends\\");
    EXPECT_TRUE(str("Hex")->IsHex);
    // Whitespace inside the hex string is dropped and the odd final digit is padded with 0: "48 65
    // 6c6C 6" becomes "48656c6C60". The digits are kept as written, case included, with IsHex set.
    EXPECT_EQ(str("Hex")->Value, "48656c6C60");
    EXPECT_EQ(static_cast<TPdfNameObject *>(d->ValueByKey("Name"))->Value, "A B");
    EXPECT_EQ(static_cast<TPdfDictionaryObject *>(d->ValueByKey("Empty"))->ItemCount(), 0);
    auto *ref = static_cast<TPdfArrayObject *>(d->ValueByKey("Ref"));
    ASSERT_EQ(ref->ItemCount(), 1);
    EXPECT_EQ(ref->GetIndexedItem(0)->ObjectType(), otLink);
    auto *box = static_cast<TPdfArrayObject *>(d->ValueByKey("Box"));
    ASSERT_EQ(box->ItemCount(), 4);
    EXPECT_EQ(box->GetIndexedItem(2)->ObjectType(), otNumeric);
    // /Repeat appears twice, and the later value, 2, is the one kept.
    EXPECT_EQ(num("Repeat"), 2);
    // The uppercase TRUE is expected to come out as a boolean holding true.
    EXPECT_TRUE(static_cast<TPdfBooleanObject *>(d->ValueByKey("Flag"))->Value);
    EXPECT_EQ(d->ValueByKey("Nothing")->ObjectType(), otNull);
    // A value parsed inside a dictionary has that dictionary as its Parent.
    EXPECT_EQ(d->ValueByKey("Escapes")->Parent, d);
}

TEST_F(PdfReader, NamesWithBlankOrControlBytesAtTheirEndsKeepEveryByte) {
    // Glyph names of a Type 3 font that differ only by such bytes must stay four keys.
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
    // Four keys that differ only by a vertical tab, or a blank before or after "x", and a name
    // value holding a tab, a blank and a newline.
    objs.push_back({20, "<< /#0b 1 /#20x 2 /x 3 /x#20 4 /Value /#09#20y#0A >>"});
    // The catalog gets /Glyphs 20 0 R so that object 20 can be found again from the catalog after
    // the rewrite.
    objs[0].body = "<< /Type /Catalog /Pages 2 0 R /Glyphs 20 0 R >>";
    b.AddSection(objs, "/Root 1 0 R");
    const QString in = save(b, "blank-names.pdf");
    const QString out = dir + "blank-names-again.pdf";
    // The round trip goes through the writer, so these bytes must be written in a form that reads
    // back the same; the reload below reads the output file, not the input.
    rewrite(in, out);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    TPdfDocument again;
    again.LoadFromFile(out);
    TPdfDictionaryObject *glyphs = again.ResolveDictionary(again.Catalog()->ValueByKey("Glyphs"));
    ASSERT_TRUE(glyphs);
    const std::vector<std::pair<QByteArray, int>> keys = {{"\x0b", 1}, {" x", 2}, {"x", 3}, {"x ", 4}};
    for (const auto &[key, value] : keys) {
        auto *v = glyphs->ValueByKey(key);
        // On a failure, the key is printed in hex, because its bytes are blanks or control
        // characters.
        ASSERT_TRUE(v && v->ObjectType() == otNumeric) << key.toHex().toStdString();
        EXPECT_EQ(static_cast<TPdfNumericObject *>(v)->IntegerValue(), value);
    }
    EXPECT_EQ(static_cast<TPdfNameObject *>(glyphs->ValueByKey("Value"))->Value, "\t y\n");
}

TEST_F(PdfReader, StreamDataStartsAfterTheKeywordLineWithCrLfOrLf) {
    for (const QByteArray eol : {QByteArray("\r\n"), QByteArray("\n")}) {
        minipdf::Builder b;
        auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
        // The stream data itself starts with CR LF, so only the single end of line after the
        // "stream" keyword may be skipped, and the data's own CR LF must stay.
        objs.push_back({20, minipdf::Stream("/Filter /ASCIIHexDecode", "\r\nAB>", eol)});
        b.AddSection(objs, "/Root 1 0 R");
        auto doc = loadBytes(b.Data());
        auto *s = static_cast<TPdfStreamObject *>(doc->GetObjectByNumber({20, 0}));
        ASSERT_TRUE(s);
        // ReadAll gives the bytes as stored, with the ASCIIHexDecode filter not applied, while the
        // filter name stays in the dictionary.
        EXPECT_EQ(s->ReadAll(), "\r\nAB>");
        EXPECT_EQ(static_cast<TPdfNameObject *>(s->Dictionary()->ValueByKey("Filter"))->Value,
                  "ASCIIHexDecode");
    }
}

TEST_F(PdfReader, IndirectLengthIsReadAndLinearizationDictionaryGivesNoObject) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
    // Object 5, the content stream, now takes its length from object 21.
    objs[4].body = "<< /Length 21 0 R >>\nstream\n" + minipdf::TextContent("Indirect") + "\nendstream";
    objs.push_back({21, QByteArray::number(minipdf::TextContent("Indirect").size())});
    objs.push_back({22, "<< /Linearized 1 /L 1000 >>"});
    b.AddSection(objs, "/Root 1 0 R");
    const QString in = save(b, "indirect-length.pdf");
    auto doc = loadBytes(b.Data());
    // Neither the linearization dictionary nor the length object is kept as an object of the
    // document.
    EXPECT_FALSE(doc->GetObjectByNumber({22, 0}));
    EXPECT_FALSE(doc->GetObjectByNumber({21, 0}));
    auto *s = static_cast<TPdfStreamObject *>(doc->GetObjectByNumber({5, 0}));
    ASSERT_TRUE(s);
    // The indirect /Length is replaced by a direct number in the stream's dictionary.
    EXPECT_EQ(s->Dictionary()->ValueByKey("Length")->ObjectType(), otNumeric);
    const QString out = dir + "indirect-length-again.pdf";
    rewrite(in, out);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    EXPECT_TRUE(testsupport::PdfText(out).contains("Indirect"));
}

TEST_F(PdfReader, EncryptedFileLoadsNothing) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
    // A standard security handler dictionary, referenced from the trailer through /Encrypt below.
    objs.push_back({20, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>"});
    b.AddSection(objs, "/Root 1 0 R /Encrypt 20 0 R");
    int pages = -1;
    auto doc = loadBytes(b.Data(), &pages);
    // An encrypted source gives zero pages and no objects at all, and the document only records
    // that the source was encrypted.
    EXPECT_EQ(pages, 0);
    EXPECT_TRUE(doc->SourceEncrypted);
    EXPECT_EQ(doc->ObjectCount(), 0);
}

TEST_F(PdfReader, LoadAfterBeginDocIsRefused) {
    const QString in = writeOwn("one.pdf", {"One"});
    TPdfDocument doc;
    doc.FileName = dir + "x.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    const int objects = doc.ObjectCount();
    try {
        doc.LoadFromFile(in);
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "Please load the document before using BeginDoc.");
    }
    // The refused load must leave the document exactly as BeginDoc left it.
    EXPECT_EQ(doc.ObjectCount(), objects);
}

// --- damaged input ---------------------------------------------------------------------------------

TEST_F(PdfReader, DamagedFilesRaiseTheDamagedMessage) {
    minipdf::Builder good;
    good.AddSection(minipdf::SimpleDocument({minipdf::TextContent("x"), minipdf::TextContent("y")}),
                    "/Root 1 0 R");
    const QByteArray base = good.Data();
    // The offset of the "xref" keyword; the +1 steps past the newline that comes before it.
    const qint64 xrefAt = base.lastIndexOf("\nxref\n") + 1;

    auto withStartXref = [&](const QByteArray &offset) {
        QByteArray d = base;
        // The +10 skips "startxref\n", and the number up to the next newline is replaced by
        // `offset`.
        const qsizetype s = d.lastIndexOf("startxref\n") + 10;
        d.replace(s, d.indexOf('\n', s) - s, offset);
        return d;
    };
    auto cyclic = [&](bool self) {
        minipdf::Builder b;
        // The ten-zero /Prev is a placeholder, overwritten further down by a number of the same
        // width, so that no offset in the file moves.
        const qint64 first = b.AddSection(minipdf::SimpleDocument({minipdf::TextContent("x")}),
                                          "/Root 1 0 R /Prev 0000000000");
        const qint64 second =
            b.AddSection({{3, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}}, "/Root 1 0 R", first);
        // The first section's trailer points back at the second (or at itself), offsets unchanged.
        QByteArray d = b.Data();
        // The +6 skips "/Prev ". With `self` set, the first section chains to itself; otherwise it
        // chains to the second section, whose /Prev already leads back to the first, so the chain
        // loops.
        d.replace(d.indexOf("/Prev 0000000000") + 6, 10,
                  QByteArray::number(self ? first : second).rightJustified(10, '0'));
        return d;
    };
    auto objectWith = [&](const QByteArray &body) {
        minipdf::Builder b;
        auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
        objs.push_back({20, body});
        b.AddSection(objs, "/Root 1 0 R");
        return b.Data();
    };
    auto pagesNode = [&](const QByteArray &body) {
        minipdf::Builder b;
        auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
        // objs[1] is object 2, the root of the page tree, which each case replaces with its
        // damaged node.
        objs[1].body = body;
        b.AddSection(objs, "/Root 1 0 R");
        return b.Data();
    };
    // A file of PDF 1.5 storage, damaged without moving any offset.
    minipdf::Builder packed("%PDF-1.5");
    packed.AddStreamSection({{5, minipdf::Stream("", minipdf::TextContent("x"))}},
                            {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
                             {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                             {4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                             {6, "12"}},
                            7, 8, "/Root 1 0 R");
    // The undamaged stream file loads, so every variant built from it fails only because of its
    // own edit.
    EXPECT_NO_THROW(loadBytes(packed.Data()));
    // Replaces the text from `from` up to `until` (not included) by `to`, padded with blanks to
    // the same length.
    auto streamFile = [&](const QByteArray &from, const QByteArray &to, const QByteArray &until = {}) {
        QByteArray d = packed.Data();
        const qsizetype at = d.indexOf(from);
        const qsizetype end = until.isEmpty() ? at + from.size() : d.indexOf(until, at);
        EXPECT_TRUE(at >= 0 && end - at >= to.size());
        // Padding to the old width keeps every offset in the file valid; the check above makes
        // sure the replacement fits.
        return d.replace(at, end - at, to.leftJustified(end - at, ' '));
    };
    // The row of object 6 in the cross-reference stream names object 4 as its object stream.
    QByteArray nested = packed.Data();
    const qsizetype rows = nested.indexOf("stream\n", nested.indexOf("/Type /XRef")) + 7;
    // Each row of the cross-reference stream is 1 + 4 + 2 = 7 bytes, as /W [1 4 2] gives. Byte 4
    // of a row is the low byte of its second field, the number of the object stream a packed
    // object lives in, and setting it to 4 names object 4, which is itself packed.
    nested[rows + 5 * 7 + 4] = 4;

    QByteArray badEntry = base;
    // The first in-use entry is found from the table onward, and its ten offset digits, just
    // before " 00000 n", become 9999999999, far past the end of the file.
    badEntry.replace(badEntry.indexOf(" 00000 n", xrefAt) - 10, 10, "9999999999");

    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty after the header", "%PDF-1.4\n"},
        {"truncated in the middle", base.left(base.size() / 2)},
        {"truncated before the trailer", base.left(xrefAt + 30) + "\n%%EOF\n"},
        {"no end marker", base.left(base.lastIndexOf("%%EOF"))},
        {"start offset beyond the file", withStartXref("99999999")},
        {"start offset inside the header", withStartXref("3")},
        {"start offset of a cross-reference stream file",
         withStartXref(QByteArray::number(base.indexOf("1 0 obj")))},
        {"entry offset beyond the file", badEntry},
        {"cyclic /Prev", cyclic(false)},
        {"/Prev to itself", cyclic(true)},
        {"huge /Length", objectWith("<< /Length 999999999999 >>\nstream\nabc\nendstream")},
        {"negative /Length", objectWith("<< /Length -5 >>\nstream\nabc\nendstream")},
        {"missing /Length", objectWith("<< /Filter /FlateDecode >>\nstream\nabc\nendstream")},
        {"/Length to a missing object", objectWith("<< /Length 77 0 R >>\nstream\nabc\nendstream")},
        {"deep array nesting", objectWith(QByteArray(100000, '[') + QByteArray(100000, ']'))},
        {"deep dictionary nesting",
         objectWith(QByteArray("<< /A ").repeated(5000) + QByteArray(">> ").repeated(5000))},
        {"unterminated string", objectWith("(never closed")},
        {"unterminated dictionary", objectWith("<< /A 1 /B")},
        {"bad number", objectWith("<< /A 1.2.3 >>")},
        {"number overflow", objectWith("<< /A 99999999999999999999999 >>")},
        {"stray keyword", objectWith("<< /A endobj >>")},
        {"page-tree node without /Type", pagesNode("<< /Kids [4 0 R] /Count 1 >>")},
        {"page-tree node without /Kids", pagesNode("<< /Type /Pages /Count 1 >>")},
        {"kid that is missing", pagesNode("<< /Type /Pages /Kids [44 0 R] /Count 1 >>")},
        {"cross-reference field wider than 8 bytes", streamFile("/W [1 4 2]", "/W [1 9 2]")},
        {"cross-reference stream without /W", streamFile("/W [1 4 2]", "/X [1 4 2]")},
        {"object stream counting more objects than it holds", streamFile("/N 5 ", "/N 9 ")},
        {"object stream header past /First", streamFile("/First", "/First 1", ">>")},
        {"object stream inside an object stream", nested},
        {"object stream whose /Length lies inside itself",
         streamFile("7 0 obj\n<< /Length", "7 0 obj\n<</Length 6 0 R/Type/ObjStm/N 5", "/First")},
    };
    // The undamaged base loads, so each case fails only because of its own damage.
    EXPECT_NO_THROW(loadBytes(base));
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        try {
            loadBytes(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const platform::Exception &e) {
            // Every kind of damage gives the same message, whichever part of the reader finds it.
            EXPECT_EQ(e.Message(), "The file is damaged.");
        }
    }
}

TEST_F(PdfReader, HeaderWithoutVersionNumberIsRejected) {
    // A file with no header and an empty file are both refused.
    EXPECT_THROW(loadBytes("no header at all"), platform::Exception);
    EXPECT_THROW(loadBytes(""), platform::Exception);
}

TEST_F(PdfReader, PageTreeCyclesAndHugeCountsAreSurvived) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("x")});
    // The root lists itself (taken once) and its page twice (two pages).
    objs[1].body = "<< /Type /Pages /Kids [4 0 R 2 0 R 4 0 R] /Count 2000000000 >>";
    b.AddSection(objs, "/Root 1 0 R");
    const QString in = save(b, "cycle.pdf");
    const QString out = dir + "cycle-again.pdf";
    EXPECT_EQ(rewrite(in, out), 2);
    EXPECT_TRUE(testsupport::QpdfClean(out));
    EXPECT_EQ(ownpdf::PdfinfoPages(out), 2);
}

// Damage that other readers open: table entries whose offset is not ten digits long, and a page
// that the page tree lists twice. Each page keeps its text through a load, a deletion and a save.
TEST_F(PdfReader, ShortOffsetEntriesAndPagesListedTwiceKeepEveryPage) {
    struct Case {
        const char *what;
        QByteArray kids;
        int digits; // of every offset in the table
        QStringList textAfterDeletingPage1;
    };
    const std::vector<Case> cases = {
        {"nine-digit offsets", "4 0 R 6 0 R 8 0 R", 9, {"Second", "Third"}},
        {"eleven-digit offsets", "4 0 R 6 0 R 8 0 R", 11, {"Second", "Third"}},
        {"page listed twice", "4 0 R 6 0 R 4 0 R", 10, {"Second", "First"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        minipdf::Builder b;
        auto objs = minipdf::SimpleDocument(
            {minipdf::TextContent("First"), minipdf::TextContent("Second"), minipdf::TextContent("Third")});
        objs[1].body = "<< /Type /Pages /Kids [" + c.kids + "] /Count 3 /MediaBox [0 0 300 200] >>";
        b.AddSection(objs, "/Root 1 0 R");
        QByteArray data = b.Data();
        // The table comes after every object: changing its entries moves no object.
        const qsizetype table = data.lastIndexOf("xref\n");
        QList<QByteArray> lines = data.mid(table).split('\n');
        // After splitting on LF, in-use rows still end in CR. Their ten offset digits are
        // renumbered to `c.digits` wide; for example, 0000000015 becomes 000000015 for nine digits
        // and 00000000015 for eleven.
        for (QByteArray &line : lines)
            if (line.endsWith(" n\r"))
                line = QByteArray::number(line.left(10).toLongLong()).rightJustified(c.digits, '0') +
                       line.mid(10);
        data = data.left(table) + lines.join('\n');

        int pages = 0;
        auto doc = loadBytes(data, &pages);
        EXPECT_EQ(pages, 3);
        const QString out = dir + "odd-table.pdf";
        doc->FileName = out;
        doc->SetAutoLaunch(false);
        doc->BeginDoc();
        doc->DeletePage(0);
        doc->EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(out));
        EXPECT_EQ(ownpdf::PdfinfoPages(out), 2);
        const QString text = testsupport::PdfText(out).simplified();
        // With kids 4, 6, 4, deleting page 0 removes only the first listing of page 4, so "First"
        // survives as the last page: each listing is a separate page.
        EXPECT_EQ(text, c.textAfterDeletingPage1.join(' ')) << text.toStdString();
    }
}

namespace {

// Random damage to a good file: every load ends with a document or with an exception.
void damageAndLoad(const QByteArray &base) {
    // A fixed seed makes every run apply the same damage, so any failure can be reproduced.
    QRandomGenerator rng(20261212);
    // More rounds for a long local run under a sanitizer.
    const int rounds = std::max(300, qEnvironmentVariableIntValue("VELLUMO_READER_FUZZ_ROUNDS"));
    int loaded = 0, refused = 0;
    for (int round = 0; round < rounds; ++round) {
        QByteArray d = base;
        const int edits = 1 + static_cast<int>(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // The position is drawn from the current size, which shrinks after removals and grows
            // after insertions.
            const qsizetype at = rng.bounded(static_cast<int>(d.size()));
            // Every other round keeps all offsets valid, so that the damage reaches the values.
            switch (round % 2 ? rng.bounded(3) : 0) {
            case 0:
                d[at] = static_cast<char>(rng.bounded(256));
                break;
            case 1:
                d.remove(at, 1 + rng.bounded(20));
                break;
            default:
                // Inserts 1 to 5 copies of one of the 11 characters in the string, all of them
                // syntax bytes.
                d.insert(at, QByteArray(1 + rng.bounded(5), "()<>[]/0 R\n"[rng.bounded(11)]));
                break;
            }
        }
        try {
            auto doc = loadBytes(d);
            if (doc->PagesCount() > 0) {
                // Copying a page follows every reference the damaged page holds.
                TPdfDocument other;
                QBuffer otherOut;
                otherOut.open(QIODevice::WriteOnly);
                other.SetOutputStream(&otherOut);
                other.SetAutoLaunch(false);
                other.BeginDoc();
                // The last page is copied to position 0, and then the new document's own page, now
                // at index 1, is deleted, so that only the copy is written.
                other.CopyPageFromDocument(*doc, doc->PagesCount() - 1, 0);
                other.DeletePage(1);
                other.EndDoc();
            }
            // The output goes into memory, so that hundreds of rounds write no files.
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            doc->SetOutputStream(&out);
            doc->SetAutoLaunch(false);
            doc->BeginDoc();
            doc->EndDoc();
            ++loaded;
        } catch (const platform::Exception &) {
            ++refused;
        }
    }
    // Every round counts exactly once; a crash or an exception of another type would end the test
    // instead.
    EXPECT_EQ(loaded + refused, rounds);
    // At least one refusal shows that the damage actually reaches the reader's checks.
    EXPECT_GT(refused, 0);
}

} // namespace

TEST_F(PdfReader, RandomlyDamagedFilesNeverCrash) {
    const QString own = writeOwn("fuzz.pdf", {"Fuzz one", "Fuzz two"});
    const QString packed = dir + "fuzz-packed.pdf";
    const testsupport::ToolResult qpdf = testsupport::RunTool("qpdf", {"--object-streams=generate", own, packed});
    ASSERT_EQ(qpdf.exitCode, 0) << qpdf.err.toStdString();
    // The own file has a classic table and the qpdf output has object streams, so both storage
    // forms are damaged.
    for (const QString &source : {own, packed}) {
        SCOPED_TRACE(source.toStdString());
        damageAndLoad(ownpdf::ReadFile(source));
    }
}
