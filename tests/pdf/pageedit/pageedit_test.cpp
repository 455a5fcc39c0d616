// Page deletion and page copying, checked in the written files with pdfinfo, pdftotext and
// pdfimages.
#include "tests/pdf/reader/MiniPdf.h"
#include "tests/pdf/reader/OwnPdf.h"

#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/filters/PdfFilters.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

// pdftotext of each page.
QStringList pageTexts(const QString &path) {
    QStringList pages = testsupport::PdfText(path).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        p = p.trimmed();
    return pages;
}

// Counts what `pdfimages -list` prints: two header lines, then one line per placement of an image
// on a page. Empty lines are skipped, so three placed images give five lines and a result of 3,
// and a file with no images gives 0.
int imageCount(const QString &path) {
    const QStringList lines = QString::fromUtf8(testsupport::RunTool("pdfimages", {"-list", path}).out)
                                  .split('\n', Qt::SkipEmptyParts);
    return static_cast<int>(lines.size()) - 2; // two header lines
}

// Each test gets a fixed clock, a scripted UI and its own directory, all set up before the test
// body runs.
struct EditFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();

    // Builds an input file whose pages each hold one of the given texts, and returns its path.
    QString writeOwn(const QString &name, const QStringList &texts) {
        return ownpdf::WriteTextPages(dir + name, texts);
    }

    // A loaded and started document writing to out.
    void open(TPdfDocument &doc, const QString &in, const QString &out) {
        // The file is loaded before `BeginDoc`, so the started document writes the loaded pages,
        // along with any edits, to `out`.
        doc.LoadFromFile(in);
        doc.FileName = out;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
    }
};

// `bytes` is taken by value, so the buffer reads a local copy that lives until the load has
// finished.
void loadBytes(TPdfDocument &doc, QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer);
}

// Returns the message of a `platform::Exception` thrown by `f`, or an empty string when `f`
// returns normally. Exceptions of any other type pass through.
QString messageOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

using PageEdit = EditFixture;

// Three runs over the same three-page file check where the current page index ends up after a
// deletion before, at or after it.
TEST_F(PageEdit, DeletedPageLeavesTheFileWithItsTextAndCurrentPageRules) {
    const QString in = writeOwn("three.pdf", {"Page one", "Page two", "Page three"});
    {
        TPdfDocument doc;
        open(doc, in, dir + "without-two.pdf");
        EXPECT_EQ(doc.CurrentPageIndex(), 0);
        doc.DeletePage(1); // page 0 current stays current
        EXPECT_EQ(doc.CurrentPageIndex(), 0);
        EXPECT_EQ(doc.PagesCount(), 2);
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(ownpdf::PdfinfoPages(doc.FileName), 2);
        EXPECT_EQ(pageTexts(doc.FileName), QStringList({"Page one", "Page three"}));
    }
    {
        TPdfDocument doc;
        open(doc, in, dir + "without-three.pdf");
        doc.SetCurrentPageNumber(2);
        // Deleting current index 2 makes index 1 current, so the text written next lands on the
        // old page two, as the page text check below confirms.
        doc.DeletePage(2); // the current page goes: the one before becomes current
        EXPECT_EQ(doc.CurrentPageIndex(), 1);
        doc.CurrentPage()->UnicodeTextOutStr(50, 100, 0, "Added later");
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        const QStringList pages = pageTexts(doc.FileName);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_TRUE(pages[1].contains("Page two") && pages[1].contains("Added later"))
            << pages[1].toStdString();
    }
    {
        TPdfDocument doc;
        open(doc, in, dir + "before-current.pdf");
        doc.SetCurrentPageNumber(2);
        // Current index 2 is after the deleted index 0, so it drops to 1 and still names the page
        // that reads "Page three".
        doc.DeletePage(0); // the same page stays current at its new position
        EXPECT_EQ(doc.CurrentPageIndex(), 1);
        doc.EndDoc();
        EXPECT_EQ(pageTexts(doc.FileName), QStringList({"Page two", "Page three"}));
    }
}

TEST_F(PageEdit, DeletingFailsOutsideThePagesAndTheLastPageCanGo) {
    const QString in = writeOwn("one.pdf", {"Only"});
    TPdfDocument doc;
    open(doc, in, dir + "none.pdf");
    // In a one-page document, index 1 is out of range. The call throws and leaves the page count
    // unchanged.
    EXPECT_EQ(messageOf([&] { doc.DeletePage(1); }), "Invalid page number");
    EXPECT_EQ(doc.PagesCount(), 1);
    // Deleting the last page is allowed. The document then has no current page, and it still
    // writes a file that qpdf reports as having zero pages.
    doc.DeletePage(0);
    EXPECT_EQ(doc.PagesCount(), 0);
    EXPECT_FALSE(doc.CurrentPage());
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(testsupport::RunTool("qpdf", {"--show-npages", doc.FileName}).out.trimmed(), "0");
}

TEST_F(PageEdit, ContentArrayStreamsStayAndAnnotationsGo) {
    minipdf::Builder b;
    auto objs = minipdf::SimpleDocument({minipdf::TextContent("First"), minipdf::TextContent("Second")});
    // Page object 4 draws two content streams, 5 and 20. Its text annotation 21 has a popup, 22,
    // which points back at 21 through `/Parent`.
    objs[3].body = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents [5 0 R 20 0 R] /Annots [21 0 R] >>";
    objs.push_back({20, minipdf::Stream("", minipdf::TextContent("Listed"))});
    objs.push_back(
        {21, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 4 0 R /Contents (Note) /Popup 22 0 R >>"});
    objs.push_back({22, "<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] /Parent 21 0 R >>"});
    b.AddSection(objs, "/Root 1 0 R");
    TPdfDocument doc;
    loadBytes(doc, b.Data());
    doc.FileName = dir + "annots.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.DeletePage(0);
    // The deleted page's annotation and its popup are marked deleted, but neither content stream
    // in its `/Contents` array is.
    EXPECT_TRUE(doc.GetObjectByNumber({21, 0})->IsDeleted);
    EXPECT_TRUE(doc.GetObjectByNumber({22, 0})->IsDeleted);
    EXPECT_FALSE(doc.GetObjectByNumber({20, 0})->IsDeleted);
    EXPECT_FALSE(doc.GetObjectByNumber({5, 0})->IsDeleted);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(pageTexts(doc.FileName), QStringList({"Second"}));
    // Written although nothing uses it any more.
    TPdfDocument written;
    written.LoadFromFile(doc.FileName);
    bool listed = false;
    // Scans every stream of the written file. It inflates a stream when `/Filter` is present,
    // because the writer may have compressed stream 20.
    for (const auto &o : written.ObjectList())
        if (o->ObjectType() == otStream) {
            auto *s = static_cast<TPdfStreamObject *>(o.get());
            const QByteArray data =
                s->Dictionary()->FindValue("Filter") >= 0 ? FlateDecode(s->ReadAll()) : s->ReadAll();
            listed = listed || data.contains("Listed");
        }
    EXPECT_TRUE(listed);
    // The popup annotation is not written at all.
    EXPECT_FALSE(ownpdf::ReadFile(doc.FileName).contains("/Popup"));
}

TEST_F(PageEdit, ImageSharedWithAnotherPageStaysForThatPage) {
    const QImage picture = testsupport::MakeTestImage(16, 12);
    TPdfDocument src;
    src.FileName = dir + "images.pdf";
    src.SetAutoLaunch(false);
    src.BeginDoc();
    // `shared` is drawn on both pages. `own` is drawn only on the first page.
    const int shared = src.AddImage(picture, icFlate);
    const int own = src.AddImage(picture.mirrored(), icFlate);
    src.CurrentPage()->ShowImage(shared, 10, 10, 100, 80, 0);
    src.CurrentPage()->ShowImage(own, 10, 200, 100, 80, 0);
    src.AddPage();
    src.CurrentPage()->ShowImage(shared, 10, 10, 100, 80, 0);
    src.EndDoc();
    // `pdfimages` lists an image once for each page it is drawn on: two on page one plus `shared`
    // on page two makes 3.
    ASSERT_EQ(imageCount(src.FileName), 3);

    TPdfDocument doc;
    open(doc, src.FileName, dir + "images-deleted.pdf");
    doc.DeletePage(0);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(ownpdf::PdfinfoPages(doc.FileName), 1);
    // After the first page goes, only `shared` is left, drawn on the one remaining page, and the
    // mirrored image's XObject is gone from the file.
    EXPECT_EQ(imageCount(doc.FileName), 1);
    // Only the shared picture is left in the file.
    EXPECT_EQ(ownpdf::ReadFile(doc.FileName).count("/Subtype /Image"), 1);
}

// Inserts copies by destination index. The pages go `[Own]` → `[S2, Own]` → `[S2, Own, S2]`
// (appended) → `[S2, S1, Own, S2]`, which gives the four page texts checked at the end.
TEST_F(PageEdit, CopiedPagesGoWhereAskedAndAreIndependent) {
    const QString source = writeOwn("source.pdf", {"Source one", "Source two"});
    TPdfDocument src;
    ASSERT_EQ(src.LoadFromFile(source), 2);

    TPdfDocument doc;
    doc.FileName = dir + "copied.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, "Own page");
    doc.CopyPageFromDocument(src, 1, 0);
    // After inserting before the current page, the current index reads 0 again.
    EXPECT_EQ(doc.CurrentPageIndex(), 0);
    doc.CopyPageFromDocument(src, 1, 2); // equal to the page count: appended
    doc.CopyPageFromDocument(src, 0, 1);
    EXPECT_EQ(doc.PagesCount(), 4);
    // The object count is taken before the two failing calls, to show that neither adds objects.
    const int objects = doc.ObjectCount();
    // The source has two pages, so source index 2 is out of range.
    EXPECT_EQ(messageOf([&] { doc.CopyPageFromDocument(src, 2, 0); }), "Invalid source page number");
    // Destination index 5 is past the page count of 4. Only values up to the page count itself are
    // accepted.
    EXPECT_EQ(messageOf([&] { doc.CopyPageFromDocument(src, 0, 5); }), "Invalid destination page number");
    EXPECT_EQ(doc.ObjectCount(), objects);
    EXPECT_EQ(doc.PagesCount(), 4);
    // Two copies of one page share no object.
    EXPECT_NE(doc.PageList[0].Page, doc.PageList[3].Page);
    // The copies at 0 and 3 come from the same source page but have separate content objects, so
    // the text drawn on index 3 below shows only on the last page.
    EXPECT_NE(doc.Resolve(doc.PageList[0].Page->ValueByKey("Contents")),
              doc.Resolve(doc.PageList[3].Page->ValueByKey("Contents")));
    doc.SetCurrentPageNumber(3);
    doc.CurrentPage()->UnicodeTextOutStr(50, 100, 0, "Drawn on the copy");
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(ownpdf::PdfinfoPages(doc.FileName), 4);
    const QStringList pages = pageTexts(doc.FileName);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0], "Source two");
    EXPECT_EQ(pages[1], "Source one");
    EXPECT_EQ(pages[2], "Own page");
    EXPECT_TRUE(pages[3].contains("Source two") && pages[3].contains("Drawn on the copy"))
        << pages[3].toStdString();
}

TEST_F(PageEdit, CopiedAnnotationsPointAtTheNewPageAndDropOtherPages) {
    minipdf::Builder b;
    auto objs =
        minipdf::SimpleDocument({minipdf::TextContent("Linked page"), minipdf::TextContent("Target")});
    // Page 4 carries a hex-string text annotation with `/P` back to the page, and a link whose
    // `/Dest` names page 6, which is not copied. The link's `/Next` refers to itself. The page
    // also has a `/B` array holding bead 23.
    objs[3].body = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R "
                   "/Annots [20 0 R 21 0 R] /B [23 0 R] >>";
    objs.push_back({20, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 4 0 R /Contents <4E6F7465> >>"});
    objs.push_back({21, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [6 0 R /XYZ 0 0 0] "
                        "/Next 21 0 R >>"});
    objs.push_back({23, "<< /Type /Bead >>"});
    b.AddSection(objs, "/Root 1 0 R");
    TPdfDocument src;
    loadBytes(src, b.Data());

    TPdfDocument doc;
    doc.FileName = dir + "annotations.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    // The new document has one page, so index 1 appends the copy.
    doc.CopyPageFromDocument(src, 0, 1);
    TPdfDictionaryObject *page = doc.PageList[1].Page;
    // `/B` is dropped from the copied page.
    EXPECT_EQ(page->FindValue("B"), -1);
    auto *annots = static_cast<TPdfArrayObject *>(doc.Resolve(page->ValueByKey("Annots")));
    ASSERT_EQ(annots->ItemCount(), 2);
    auto *text = doc.ResolveDictionary(annots->GetIndexedItem(0));
    // The annotation's `/P` now resolves to the new page object, not to source object 4.
    EXPECT_EQ(doc.Resolve(text->ValueByKey("P")), page);
    EXPECT_TRUE(static_cast<TPdfStringObject *>(text->ValueByKey("Contents"))->IsHex);
    auto *link = doc.ResolveDictionary(annots->GetIndexedItem(1));
    // A link whose `/Next` points at itself becomes one new object that points at itself again.
    // The copy follows the cycle only once.
    EXPECT_EQ(doc.Resolve(link->ValueByKey("Next")), link); // a cycle copied once
    auto *dest = static_cast<TPdfArrayObject *>(link->ValueByKey("Dest"));
    // The destination keeps all four items, but its first item, the reference to the uncopied page
    // 6, is now a name object.
    ASSERT_EQ(dest->ItemCount(), 4);
    EXPECT_EQ(dest->GetIndexedItem(0)->ObjectType(), otName);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(ownpdf::PdfinfoPages(doc.FileName), 2);
    // The string stays in hex form in the written bytes.
    EXPECT_TRUE(ownpdf::ReadFile(doc.FileName).contains("/Contents <4E6F7465>"));
    EXPECT_TRUE(testsupport::PdfText(doc.FileName).contains("Linked page"));
}

// --- objects shared between pages --------------------------------------------------------------

namespace {

// pdftotext of one page (1-based).
QString pageText(const QString &path, int page) {
    const QString n = QString::number(page);
    // `-f` and `-l` set to the same number limit the output to that one page, and `-` sends it to
    // stdout.
    return QString::fromUtf8(testsupport::RunTool("pdftotext", {"-f", n, "-l", n, path, "-"}).out).trimmed();
}

// A 2 x 2 grey picture.
QByteArray greyImage() {
    // Raw samples, one byte per pixel of the 2 × 2 eight-bit grey image, so there are four bytes.
    return minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
                           QByteArray("\x10\x80\xC0\xFF", 4));
}

struct SharingCase {
    const char *name;
    std::vector<minipdf::Object> objects; // catalog 1, pages root 2, pages 4 and 6
    int deleted;                          // 0-based
    QStringList textsAfter;               // per remaining page
    // Images that `pdfimages` lists after the deletion. When it is nonzero, both source pages draw
    // `Im1`, so the source lists 2.
    int imagesAfter;
    // Object numbers that must be marked deleted after `DeletePage`.
    std::vector<int> goneObjects; // the deleted page's own objects
};

std::vector<SharingCase> sharingCases() {
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // Draws `Im1` as a 40-point square at (200, 20).
    const QByteArray drawImage = "q 40 0 0 40 200 20 cm /Im1 Do Q\n";
    std::vector<SharingCase> cases;
    // Both pages name one indirect /Resources; the first page's link annotation points back at it
    // with /P, so that deleting its annotations walks into the page and on into the resources.
    cases.push_back(
        {"shared resources reached through /P",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
          {3, font},
          {4, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 5 0 R /Annots [10 0 R] >>"},
          {5, minipdf::Stream("", drawImage + minipdf::TextContent("Gone page"))},
          {6, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 7 0 R >>"},
          {7, minipdf::Stream("", drawImage + minipdf::TextContent("Kept page"))},
          {8, "<< /Font << /F1 3 0 R >> /XObject << /Im1 9 0 R >> >>"},
          {9, greyImage()},
          {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /P 4 0 R /Border [0 0 0] "
               "/Dest [6 0 R /Fit] >>"}},
         0,
         {"Kept page"},
         1,
         {5, 10}});
    // One content stream drawn by both pages.
    cases.push_back({"one content stream for two pages",
                     {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
                      {3, font},
                      {4, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents 5 0 R >>"},
                      {5, minipdf::Stream("", minipdf::TextContent("Twice drawn"))},
                      {6, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents 5 0 R >>"}},
                     1,
                     {"Twice drawn"},
                     0,
                     {}});
    // The pages have resources of their own, but one indirect /XObject dictionary; the deleted
    // page's own content still goes.
    cases.push_back(
        {"image shared through an indirect /XObject dictionary",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
          {3, font},
          {4, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> /XObject 8 0 R >> "
              "/Contents 5 0 R >>"},
          {5, minipdf::Stream("", drawImage + minipdf::TextContent("First picture page"))},
          {6, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> /XObject 8 0 R >> "
              "/Contents 7 0 R >>"},
          {7, minipdf::Stream("", drawImage + minipdf::TextContent("Second picture page"))},
          {8, "<< /Im1 9 0 R >>"},
          {9, greyImage()}},
         0,
         {"Second picture page"},
         1,
         {5}});
    return cases;
}

} // namespace

TEST_F(PageEdit, DeletingAPageKeepsWhatOtherPagesShare) {
    for (SharingCase &c : sharingCases()) {
        SCOPED_TRACE(c.name);
        minipdf::Builder b;
        b.AddSection(c.objects, "/Root 1 0 R");
        const QString in = dir + "shared-source.pdf";
        ASSERT_TRUE(b.Save(in));
        // A case with images draws `Im1` on both pages of the source, so `pdfimages` lists it
        // twice. A case without images lists none.
        ASSERT_EQ(imageCount(in), c.imagesAfter ? 2 : 0);

        TPdfDocument doc;
        open(doc, in, dir + "shared-deleted.pdf");
        doc.DeletePage(c.deleted);
        // Checks only the objects the case expects to go. Shared objects such as resources 8 and
        // image 9 are not in these lists.
        for (int n : c.goneObjects)
            EXPECT_TRUE(doc.GetObjectByNumber({n, 0})->IsDeleted) << n;
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        // Compares page count, then each remaining page's own text, then the images that are still
        // listed.
        ASSERT_EQ(ownpdf::PdfinfoPages(doc.FileName), c.textsAfter.size());
        for (qsizetype p = 0; p < c.textsAfter.size(); ++p)
            EXPECT_EQ(pageText(doc.FileName, static_cast<int>(p) + 1).toStdString(),
                      c.textsAfter[p].toStdString());
        EXPECT_EQ(imageCount(doc.FileName), c.imagesAfter);
    }
}

TEST_F(PageEdit, PageWithItsOwnObjectsTakesThemAlongThroughItsAnnotation) {
    // /P leads from the annotation into the page's own indirect resources: they go, as its image.
    minipdf::Builder b;
    // Unlike the first sharing case, here resources 8 and image 9 are reachable only from page 4.
    // Page 6 has direct resources of its own that name only font 3.
    b.AddSection(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 200] >>"},
         {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         {4, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 5 0 R /Annots [10 0 R] >>"},
         {5, minipdf::Stream("", "q 40 0 0 40 200 20 cm /Im1 Do Q\n" + minipdf::TextContent("Own"))},
         {6, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>"},
         {7, minipdf::Stream("", minipdf::TextContent("Other"))},
         {8, "<< /Font << /F1 3 0 R >> /XObject << /Im1 9 0 R >> >>"},
         {9, greyImage()},
         {10, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 4 0 R >>"}},
        "/Root 1 0 R");
    TPdfDocument doc;
    loadBytes(doc, b.Data());
    doc.FileName = dir + "own-objects.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    doc.DeletePage(0);
    // The page, its content, its resources, its image and its annotation are all marked deleted.
    for (int n : {4, 5, 8, 9, 10})
        EXPECT_TRUE(doc.GetObjectByNumber({n, 0})->IsDeleted) << n;
    // Font 3 stays, because page 6's resources still name it.
    EXPECT_FALSE(doc.GetObjectByNumber({3, 0})->IsDeleted);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(pageText(doc.FileName, 1), "Other");
    EXPECT_EQ(imageCount(doc.FileName), 0);
}
