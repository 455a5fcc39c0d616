// TPdfDocument: lifecycle, Catalog, Info, page tree, outlines, failures and the written file.
#include "pdf/document/PdfDoc.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

// Milliseconds are set so that tests can tell whether they reach the output: the Info dates drop
// them (D:20260504131415), while the file ID test shows that a 1 ms shift still changes the ID.
const QDateTime kWhen(QDate(2026, 5, 4), QTime(13, 14, 15, 678));

// No open check: if the file is missing, readAll on the unopened file gives an empty array, so the
// comparisons that follow fail instead of crashing.
QByteArray readFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Extra options such as -enc go before the path, in the order pdfinfo expects them.
QString pdfinfo(const QString &path, const QStringList &extra = {}) {
    return QString::fromUtf8(testsupport::RunTool("pdfinfo", QStringList(extra) << path).out);
}

// The text of indirect object n (from "n 0 obj" to its "endobj").
QByteArray objectText(const QByteArray &pdf, int n) {
    // The leading newline anchors the match at the start of a line, so object 1 does not match
    // inside "11 0 obj" or "21 0 obj".
    const QByteArray head = "\n" + QByteArray::number(n) + " 0 obj";
    const qsizetype at = pdf.indexOf(head);
    if (at < 0)
        return {};
    // Starting at at + 1 skips that newline, and the length stops just before "endobj", so the
    // text ends with the dictionary's closing ">> \n". A missing object gives an empty array,
    // which tests use to prove that an object was never written.
    return pdf.mid(at + 1, pdf.indexOf("endobj", at) - at - 1);
}

// Each test gets a fixed time, a scripted UI that records shell opens instead of performing them,
// and its own test directory.
struct DocFixture : ::testing::Test {
    // With the time pinned, dates, file IDs and so whole files repeat from run to run.
    platform::PinnedClock clock{kWhen};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
};

} // namespace

using PdfDocument = DocFixture;

// With nothing drawn, BeginDoc and EndDoc still produce Catalog 1, Info 2, Pages 3, one page 4 and
// its content 5, and nothing more.
TEST_F(PdfDocument, EmptyDocumentHasOneA4PageAndTheFixedObjects) {
    TPdfDocument doc;
    doc.FileName = dir + "empty.pdf";
    // Turned off so that EndDoc does not ask the shell to open the file; the last check depends on
    // this.
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.EndDoc();
    const QByteArray pdf = readFile(doc.FileName);
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(objectText(pdf, 1), "1 0 obj\n<< \n/Type /Catalog \n/Pages 3 0 R \n/PageLayout /OneColumn "
                                  "\n/PageMode /UseNone \n/AA << >> \n>> \n");
    // Both dates come from the pinned clock, truncated to whole seconds.
    EXPECT_EQ(objectText(pdf, 2),
              "2 0 obj\n<< \n/CreationDate (D:20260504131415)\n/Creator (Vellumo PDF)\n"
              "/Author (Vellumo PDF)\n/Title (Vellumo PDF Document)\n/Keywords (Vellumo PDF album)\n"
              "/Subject ()\n/ModDate (D:20260504131415)\n>> \n");
    // 595 x 842 points is A4, the size an untouched first page gets.
    EXPECT_EQ(objectText(pdf, 3), "3 0 obj\n<< \n/Type /Pages \n/Kids [ 4 0 R ] \n/Count 1 \n>> \n");
    // Only the start is compared, so content written after the fixed entries does not break the
    // test.
    EXPECT_TRUE(objectText(pdf, 4).startsWith(
        "4 0 obj\n<< \n/Type /Page \n/Parent 3 0 R \n/MediaBox [ 0 0 595 842 ] \n"
        "/Resources << /ProcSet [ /PDF /Text /ImageC ] /XObject << >> /Font << >> >> \n"
        "/Contents 5 0 R \n>> \n"));
    // The length depends on the compressed content, so only the key is checked.
    EXPECT_TRUE(objectText(pdf, 5).startsWith("5 0 obj\n<< /Length "));
    // Checks that exactly five objects were written.
    EXPECT_TRUE(objectText(pdf, 6).isEmpty());
    const QString info = pdfinfo(doc.FileName);
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Vellumo PDF\n")));
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")));
    // Empty because auto launch was turned off above.
    EXPECT_TRUE(ui->ShellOpened().isEmpty());
}

namespace {

// Stand-in for the security handler: an Encrypt dictionary of the standard form and no cipher.
void fakeEnableEncrypt(TPdfDocument &doc) {
    TPdfDictionaryObject *enc = doc.CreateIndirectDictionary();
    // The dictionary just created is expected to be the last object, so its index is one less than
    // the count. The protected test shows it written as object 2, which moves Info and Pages one
    // place up.
    doc.EncryptIndex = doc.ObjectCount() - 1;
    enc->AddNameValue("Filter", "Standard");
    enc->AddIntegerValue("V", 1);
    enc->AddIntegerValue("R", 2);
    enc->AddIntegerValue("P", -64);
    enc->AddStringValue("O", QByteArray(32, 'o'));
    enc->AddStringValue("U", QByteArray(32, 'u'));
}

// Ends the document into a buffer; the bytes also go through qpdf unless the document carries a
// stand-in Encrypt dictionary that no reader could open.
QByteArray writeToBuffer(TPdfDocument &doc, bool check = true) {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    doc.SetOutputStream(&buf);
    doc.BeginDoc();
    doc.EndDoc();
    // EndDoc leaves the buffer back at position 0, so a caller reading the device gets the file
    // from its first byte.
    EXPECT_EQ(buf.pos(), 0);
    if (check) {
        const QString path = testsupport::TestDir() + "buffer.pdf";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(buf.data());
        f.close();
        EXPECT_TRUE(testsupport::QpdfClean(path));
    }
    return buf.data();
}

// Returns the message so that a mismatch prints the actual text. An exception of another type is
// not caught and still ends the test.
QString expectThrows(const std::function<void()> &f) {
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST_F(PdfDocument, ProtectedDocumentPutsEncryptSecondAndNamesItInTheTrailer) {
    // Protection requested with no EnableEncrypt hook fails at BeginDoc, before anything is
    // written.
    TPdfDocument refused;
    refused.ActivateProtection = true;
    refused.Hooks.EnableEncrypt = nullptr;
    EXPECT_EQ(expectThrows([&] { refused.BeginDoc(); }), "Document protection is not available.");

    TPdfDocument doc;
    doc.ActivateProtection = true;
    doc.Hooks.EnableEncrypt = fakeEnableEncrypt;
    doc.FileName = dir + "protected.pdf";
    // Not checked by qpdf: the Encrypt dictionary has no real cipher behind it.
    const QByteArray pdf = writeToBuffer(doc, false);
    EXPECT_TRUE(objectText(pdf, 2).contains("/Filter /Standard"));
    EXPECT_TRUE(objectText(pdf, 3).contains("/Creator (Vellumo PDF)"));
    EXPECT_TRUE(objectText(pdf, 4).contains("/Type /Pages"));
    EXPECT_TRUE(objectText(pdf, 1).contains("/Pages 4 0 R"));
    // Trailer lines end in CR LF, unlike the object bodies, and each ID entry is 32 lower-case hex
    // digits.
    const QRegularExpression id("/Encrypt 2 0 R\r\n/ID \\[<([0-9a-f]{32})> <([0-9a-f]{32})>\\]\r\n>>");
    const auto m = id.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    // Both halves of the ID are equal for a newly written file, and they match the FileID the
    // document exposes after EndDoc.
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_EQ(m.captured(1).toLatin1(), doc.FileID);
}

TEST_F(PdfDocument, FileIdDependsOnNameAndTimeAndWholeFilesRepeatUnderAPinnedClock) {
    // Each call builds a fresh document under the fixture's clock and returns its ID together with
    // its bytes.
    auto make = [&](const QString &name) {
        TPdfDocument doc;
        doc.FileName = name;
        const QByteArray pdf = writeToBuffer(doc);
        return std::make_pair(doc.FileID, pdf);
    };
    const auto a = make("/x/a.pdf");
    const auto b = make("/x/a.pdf");
    // Same name and same pinned time give byte-identical files, so nothing in the output is
    // random.
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.first, b.first);
    // Only the name differs here, and the ID changes with it.
    EXPECT_NE(make("/x/b.pdf").first, a.first);
    // While this clock is in scope it moves the document's time by 1 ms. That is still second 15,
    // so the Info dates would not change, yet the ID does.
    platform::PinnedClock later(kWhen.addMSecs(1));
    EXPECT_NE(make("/x/a.pdf").first, a.first);
}

TEST_F(PdfDocument, CatalogLayoutModeAndViewerPreferences) {
    // before runs ahead of BeginDoc and after runs between BeginDoc and EndDoc; either may be
    // empty. catalogTail is the expected end of the Catalog, minus its closing ">> \n".
    struct Case {
        std::function<void(TPdfDocument &)> before, after;
        const char *catalogTail;
    };
    // The first case shows that a layout set before BeginDoc does not reach the Catalog, which
    // still says OneColumn. The rest set values while the document is open.
    const Case cases[] = {
        {[](TPdfDocument &d) { d.SetPageLayout(plTwoColumnLeft); }, nullptr,
         "/PageLayout /OneColumn \n/PageMode /UseNone \n/AA << >> \n"},
        {nullptr,
         [](TPdfDocument &d) {
             d.SetPageLayout(plTwoColumnRight);
             d.PageMode = pmFullScreen;
         },
         "/PageLayout /TwoColumnRight \n/PageMode /FullScreen \n/AA << >> \n"},
        {nullptr, [](TPdfDocument &d) { d.SetViewerPreferences(TPdfViewerPreferences{vpHideWindowUI}); },
         "/ViewerPreferences << /HideWindowUI true >> \n/AA << >> \n"},
        {nullptr, [](TPdfDocument &d) { d.SetViewerPreferences({}); },
         "/ViewerPreferences << >> \n/AA << >> \n"},
        {nullptr,
         [](TPdfDocument &d) {
             // The preferences are passed in one order and written in a fixed order of their own,
             // as the expected tail shows.
             d.SetViewerPreferences({vpCenterWindow, vpHideToolbar, vpFitWindow, vpHideMenubar});
         },
         "/ViewerPreferences << /HideToolbar true /HideMenubar true /FitWindow true /CenterWindow true >> "
         "\n/AA << >> \n"},
    };
    // Each case writes a complete document into its own buffer, and the file copy exists only so
    // qpdf can check it.
    for (const Case &c : cases) {
        TPdfDocument doc;
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        doc.SetOutputStream(&buf);
        if (c.before)
            c.before(doc);
        doc.BeginDoc();
        if (c.after)
            c.after(doc);
        doc.EndDoc();
        const QString path = testsupport::TestDir() + "catalog.pdf";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(buf.data());
        f.close();
        EXPECT_TRUE(testsupport::QpdfClean(path));
        const QByteArray catalog = objectText(buf.data(), 1);
        // The Catalog is matched only at its end because the preceding entries are the same in
        // every case.
        EXPECT_TRUE(catalog.endsWith(QByteArray(c.catalogTail) + ">> \n")) << catalog.constData();
    }
}

TEST_F(PdfDocument, InfoIsWrittenAtTheEndAndPolishTextsAsUtf16) {
    TPdfDocument doc;
    doc.FileName = dir + "info.pdf";
    doc.SetAutoLaunch(false);
    // This title is replaced after BeginDoc, and the final text is the one written, so Info is
    // built from the values current at EndDoc.
    doc.Title = "First";
    doc.BeginDoc();
    doc.Title = QString::fromUtf8("Zażółć gęślą jaźń");
    doc.Author = QString::fromUtf8("Łucja Ćwik");
    doc.Subject = "Plain (ASCII) subject";
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QString info = pdfinfo(doc.FileName, {"-enc", "UTF-8"});
    EXPECT_TRUE(info.contains(QString::fromUtf8("Title:           Zażółć gęślą jaźń\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromUtf8("Author:          Łucja Ćwik\n")));
    EXPECT_TRUE(info.contains("Subject:         Plain (ASCII) subject\n"));
    EXPECT_TRUE(info.contains("CreationDate:"));
    const QByteArray pdf = readFile(doc.FileName);
    // ASCII text stays a literal string, with its parentheses escaped by backslashes.
    EXPECT_TRUE(pdf.contains("/Subject (Plain \\(ASCII\\) subject)\n"));
    // Non-ASCII text is written as UTF-16 big-endian after the FE FF byte-order mark, so the title
    // begins with 00 5A, the letter Z.
    EXPECT_TRUE(pdf.contains("/Title (\xFE\xFF\x00Z"));
}

TEST_F(PdfDocument, OutlineItemsLinkEachOtherAndTheirParents) {
    TPdfDocument doc;
    doc.FileName = dir + "outline.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    TPdfDocOutlineObject *root = doc.GetOutlineRoot();
    // A destination is tied to the page that is current when the item is added. Here that is page
    // 1 (object 4), and y 20 becomes XYZ top 842 - 20 = 822.
    TPdfDocOutlineObject *first = root->AddChild(QString::fromUtf8("Rozdział pierwszy"), 10, 20);
    // AddPage makes page 2 (objects 7 and 8) current, so the items added after it point at page 2.
    doc.AddPage();
    root->AddChild("Second", 0, 0);
    // This child belongs to the first item but points at page 2, because it is added after
    // AddPage; y 100 becomes 842 - 100 = 742.
    first->AddChild(QString::fromUtf8("Podpunkt ż"), 0, 100);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QByteArray pdf = readFile(doc.FileName);
    // Objects: 1-3 fixed, 4/5 page 1, 6 first item, 7/8 page 2, 9 second, 10 child, 11 /Outlines.
    EXPECT_EQ(objectText(pdf, 11),
              "11 0 obj\n<< \n/Type /Outlines \n/Count 3 \n/First 6 0 R \n/Last 9 0 R \n>> \n");
    // The first item is linked to its sibling through Next, to its child through First and Last,
    // and to the root through Parent.
    const QByteArray item1 = objectText(pdf, 6);
    EXPECT_TRUE(item1.contains("/Count -1 \n/Title (\xFE\xFF")) << item1.constData();
    EXPECT_TRUE(item1.contains(
        "/Dest [ 4 0 R /XYZ 10 822 0 ] \n/Next 9 0 R \n/First 10 0 R \n/Last 10 0 R \n/Parent 11 0 R \n"));
    EXPECT_TRUE(
        objectText(pdf, 9).contains("/Prev 6 0 R \n/Dest [ 7 0 R /XYZ 0 842 0 ] \n/Parent 11 0 R \n"));
    // A child points to its parent item, object 6, not to the root.
    EXPECT_TRUE(objectText(pdf, 10).contains("/Parent 6 0 R \n/Dest [ 7 0 R /XYZ 0 742 0 ] \n"));
    // Having outlines switches the Catalog from UseNone to UseOutlines.
    EXPECT_TRUE(objectText(pdf, 1).contains("/PageMode /UseOutlines \n"));
    const QString outline =
        QString::fromUtf8(testsupport::RunTool("mutool", {"show", doc.FileName, "outline"}).out);
    EXPECT_TRUE(outline.contains(QString::fromUtf8("Rozdział pierwszy"))) << outline.toStdString();
    EXPECT_TRUE(outline.contains(QString::fromUtf8("Podpunkt ż")));
}

TEST_F(PdfDocument, ActionScriptsBecomeActions) {
    TPdfDocument doc;
    doc.SetActionScript(astOpen, "app.alert('o');");
    // Scripts set before BeginDoc still reach the Catalog. Open becomes OpenAction; WillPrint and
    // Close go into AA as WP and WC.
    doc.SetActionScript(astWillPrint, "p();");
    doc.SetActionScript(astClose, "c();");
    const QByteArray pdf = writeToBuffer(doc);
    const QByteArray catalog = objectText(pdf, 1);
    // Object numbers do not follow the order of the calls: WillPrint was set before Close yet gets
    // 8 against Close's 7.
    EXPECT_TRUE(catalog.contains("/AA << /WC 7 0 R /WP 8 0 R >> \n/OpenAction 6 0 R \n"))
        << catalog.constData();
    // The script's parentheses are escaped like any other literal string.
    EXPECT_EQ(objectText(pdf, 6), "6 0 obj\n<< \n/S /JavaScript \n/JS (app.alert\\('o'\\);)\n>> \n");
}

TEST_F(PdfDocument, FailuresUseTheirTexts) {
    TPdfDocument doc;
    doc.SetAutoLaunch(false);
    // AddPage is refused before BeginDoc.
    EXPECT_EQ(expectThrows([&] { doc.AddPage(); }), "The document has not been started (BeginDoc).");
    doc.BeginDoc();
    QBuffer buf;
    // The output stream cannot be changed while a document is in progress.
    EXPECT_EQ(expectThrows([&] { doc.SetOutputStream(&buf); }),
              "Cannot set OutputStream value - document in progress.");
    // Only page 0 exists, so both 1 and -1 are out of range.
    EXPECT_EQ(expectThrows([&] { doc.SetCurrentPageNumber(1); }), "Invalid page number.");
    EXPECT_EQ(expectThrows([&] { doc.SetCurrentPageNumber(-1); }), "Invalid page number.");
    const int lines = doc.CurrentPage()->ContentLines().size();
    doc.SetCurrentPageNumber(0); // already current: nothing happens
    EXPECT_EQ(doc.CurrentPage()->ContentLines().size(), lines);
    // No file name and no output stream: EndDoc fails before anything reaches the disk, as the
    // empty directory shows.
    EXPECT_EQ(expectThrows([&] { doc.EndDoc(); }), "Invalid filename.");
    EXPECT_TRUE(QDir(dir).isEmpty());
    doc.FileName = dir + "named-late.pdf"; // the document is intact and can still be written
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));

    // A second document whose page tree is damaged on purpose after BeginDoc.
    TPdfDocument broken;
    broken.FileName = dir + "broken.pdf";
    broken.BeginDoc();
    // Without Kids, EndDoc refuses to write the page tree.
    broken.Pages()->DeleteValue("Kids");
    EXPECT_EQ(expectThrows([&] { broken.EndDoc(); }), "Invalid pages object.");
}

TEST_F(PdfDocument, PageTreeCountsOnlyThePagesWritten) {
    TPdfDocument doc;
    doc.FileName = dir + "deleted-page.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.AddPage();
    doc.AddPage();
    // BeginDoc's page plus two added pages.
    EXPECT_EQ(doc.PagesCount(), 3);
    doc.SetCurrentPageNumber(0);
    doc.PageList[1].Page->IsDeleted = true;
    // The content stream is reached as the object right after its page in the object list.
    doc.ObjectAt(doc.IndexOfObject(doc.PageList[1].Page) + 1)->IsDeleted = true; // its content
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QByteArray pdf = readFile(doc.FileName);
    // Deleted objects take no object numbers, so the third page moves up from 8 to 6, and Count
    // covers only the two pages written.
    EXPECT_TRUE(objectText(pdf, 3).contains("/Kids [ 4 0 R 6 0 R ] \n/Count 2 \n"));
    EXPECT_TRUE(pdfinfo(doc.FileName).contains(QRegularExpression("Pages:\\s+2\n")));
}

// Auto launch is left at its default here.
TEST_F(PdfDocument, AutoLaunchOpensTheFileThroughTheShellDoor) {
    TPdfDocument doc;
    doc.FileName = dir + "launch.pdf";
    doc.BeginDoc();
    doc.EndDoc();
    // EndDoc asks the shell to open the written file exactly once.
    EXPECT_EQ(ui->ShellOpened(), QStringList{doc.FileName});
}

namespace {

// Leaves strings as they are and throws when EndDoc asks for a stream transform, so the write
// fails partway through.
class FailingCrypt : public TPdfCryptHandler {
public:
    QByteArray CryptString(const QByteArray &plain, const TPdfObjectNumber &) override { return plain; }
    std::unique_ptr<TPdfStreamTransform> StreamTransform(const TPdfObjectNumber &, qint64) override {
        throw platform::Exception("disk full");
    }
};

} // namespace

// album.pdf already holds other bytes, and the write that fails must not touch them.
TEST_F(PdfDocument, FailedWriteLeavesTheEarlierFileIntact) {
    const QString path = dir + "album.pdf";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("good old album");
    }
    TPdfDocument doc;
    doc.FileName = path;
    doc.BeginDoc();
    doc.SetCryptHandler(std::make_unique<FailingCrypt>());
    EXPECT_EQ(expectThrows([&] { doc.EndDoc(); }), "disk full");
    // The earlier content is unchanged after the failure.
    EXPECT_EQ(readFile(path), "good old album");
    // No partly written file or leftover extra file remains in the directory.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"album.pdf"});
    // A failed write launches nothing, even with auto launch on.
    EXPECT_TRUE(ui->ShellOpened().isEmpty());

    TPdfDocument nowhere;
    nowhere.FileName = dir + "missing-folder/x.pdf";
    nowhere.BeginDoc();
    // A folder that does not exist makes EndDoc fail while creating the file, and the message
    // starts with this text.
    EXPECT_TRUE(expectThrows([&] { nowhere.EndDoc(); }).startsWith("Cannot create file"));
}

namespace {

// Records the order in which the page calls the fonts area.
struct FontsLog {
    QStringList calls;
};

// Logs each call the page makes. StoreFonts also adds one real font dictionary as F0, so the
// written file stays valid.
class FakeFonts : public TPdfPageFonts {
public:
    FakeFonts(TPdfPage &page, FontsLog &log) : m_page(page), m_log(log) {}
    void SetFont(const TPdfFontRequest &r) override {
        m_log.calls << QStringLiteral("font %1 %2").arg(r.Name).arg(r.Size);
    }
    void ClosePageFonts() override { m_log.calls << "close"; }
    // The new dictionary is an indirect object, so it is numbered when this runs, and that timing
    // shows up in the object numbers below.
    void StoreFonts() override {
        m_log.calls << "store";
        TPdfDictionaryObject *font = m_page.Document()->CreateIndirectDictionary();
        font->AddNameValue("Type", "Font");
        font->AddNameValue("Subtype", "Type1");
        font->AddNameValue("BaseFont", "Helvetica");
        m_page.FontResources()->AddValue("F0", font);
    }

private:
    TPdfPage &m_page;
    FontsLog &m_log;
};

} // namespace

TEST_F(PdfDocument, PagesCloseAndStoreTheirFontsWhenTheNextPageComes) {
    FontsLog log;
    TPdfDocument doc;
    doc.FileName = dir + "fonts.pdf";
    doc.SetAutoLaunch(false);
    // The hook builds one font area for each page and gives it the page it belongs to.
    doc.Hooks.CreatePageFonts = [&](TPdfPage &page) { return std::make_unique<FakeFonts>(page, log); };
    // Writes a marker line into the page stream, which lets the test find the converted canvas.
    doc.Hooks.ConvertCanvas = [&](TPdfPage &page, const platform::Metafile &) {
        log.calls << "canvas";
        page.SaveToPageStream("% canvas");
    };
    // Without compression the content stream can be searched as plain text.
    doc.SetCompressionMethod(cmNone);
    doc.BeginDoc();
    doc.AddPage();
    doc.EndDoc();
    // Each page runs its own SetFont calls, then canvas conversion, then close and store. Page 1
    // does this when AddPage comes, and page 2 does it at EndDoc.
    EXPECT_EQ(log.calls, (QStringList{"font Arial 16", "font Arial 10", "canvas", "close", "store",
                                      "font Arial 16", "font Arial 10", "canvas", "close", "store"}));
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QByteArray pdf = readFile(doc.FileName);
    // Page 1 (4, 5), page 2 (6, 7), then page 1's font (8), then page 2's font (9).
    EXPECT_TRUE(objectText(pdf, 8).contains("/Type /Font"));
    // Page 1's font is object 8, after page 2's objects 6 and 7, because page 1 stores its fonts
    // only once page 2 already exists.
    EXPECT_TRUE(objectText(pdf, 4).contains("/Font << /F0 8 0 R >> "));
    EXPECT_TRUE(objectText(pdf, 6).contains("/Font << /F0 9 0 R >> "));
    // The canvas output is wrapped in a q / Q pair in the page's content.
    EXPECT_TRUE(objectText(pdf, 5).contains("q\r\n% canvas\r\nQ\r\n"));
}
