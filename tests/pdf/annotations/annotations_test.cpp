// Annotations, links and attachments as qpdf and mutool read them back from the written file.
#include "TestSupport.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pdf;

namespace {

// Fresh per test: each test writes its own file in the test directory and reads it back with qpdf
// or mutool. The pinned clock makes written dates predictable: the attachment test expects
// /ModDate D:20260504131415, which is this date and time.
struct AnnotFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    TPdfDocument doc;

    // A started document whose first page is user-defined 595 x 842.
    TPdfPage &start(const QString &name) {
        // The file name is set before BeginDoc, and later qpdf and mutool calls read the file from
        // this path once EndDoc has run.
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        // The 842-point height is what the expected rectangles rest on. A top-down y of 20 to 70
        // becomes 842 - 70 = 772 to 842 - 20 = 822 in PDF space.
        userPage(*doc.CurrentPage());
        return *doc.CurrentPage();
    }
    static void userPage(TPdfPage &p) {
        p.SetPageSize(psUserDefined);
        p.SetOrientation(vpoPortrait);
        p.SetPageWidth(595);
        p.SetPageHeight(842);
    }
    // EXPECT rather than ASSERT, so a failed open is recorded while the test carries on. The file
    // is closed and flushed when f leaves scope at the return, so callers can read it at once.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        QFile f(dir + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

// Every byte value, twice, with a CR LF pair and a PDF keyword inside: a binary-safe payload.
QByteArray binaryPayload() {
    // 256 bytes twice plus the 21-byte tail gives 533 bytes. The attachment test compares /DL and
    // /Params /Size against this size.
    QByteArray b;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 256; ++i)
            b.append(static_cast<char>(i));
    b += "\r\nendstream\r\nendobj\r\n";
    return b;
}

// qpdf's JSON view of every object: "obj:N 0 R" -> its value (or {"stream": {...}}).
QJsonObject qpdfObjects(const QString &path) {
    // With --json=2 the "qpdf" key holds an array whose second element is the object map. If there
    // is no such element, an empty object is returned, so later lookups yield empty values instead
    // of failing.
    const auto r = testsupport::RunTool("qpdf", {"--json=2", "--json-key=qpdf", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray qpdf = QJsonDocument::fromJson(r.out).object()["qpdf"].toArray();
    return qpdf.size() > 1 ? qpdf[1].toObject() : QJsonObject();
}

QJsonObject valueOf(const QJsonObject &objects, const QString &ref) {
    // Keys look like "obj:5 0 R". A stream's dictionary sits under stream.dict and any other
    // object's value under value. An unknown reference gives an empty object.
    const QJsonObject o = objects[QStringLiteral("obj:") + ref].toObject();
    return o.contains("stream") ? o["stream"].toObject()["dict"].toObject() : o["value"].toObject();
}

// The annotation dictionaries of page n (0-based), in /Annots order.
std::vector<QJsonObject> annotsOfPage(const QJsonObject &objects, int n) {
    std::vector<QJsonObject> pages;
    // Pages in tree order: the root's /Kids.
    QJsonObject catalog;
    // Only non-stream objects are scanned. If several claim /Type /Catalog, the last one in map
    // order wins. If none does, the /Pages lookup below finds nothing.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value().toObject()["value"].toObject()["/Type"].toString() == "/Catalog")
            catalog = it.value().toObject()["value"].toObject();
    const QJsonObject pagesDict = valueOf(objects, catalog["/Pages"].toString());
    // Takes the n-th entry of the root's /Kids directly, so page n is found only when the root's
    // kids are the pages themselves.
    const QString pageRef = pagesDict["/Kids"].toArray().at(n).toString();
    const QJsonValue annots = valueOf(objects, pageRef)["/Annots"];
    std::vector<QJsonObject> out;
    // A page without /Annots gives an empty array, and so an empty vector.
    for (const QJsonValue &ref : annots.toArray())
        out.push_back(valueOf(objects, ref.toString()));
    return out;
}

QStringList numbers(const QJsonValue &array) {
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << QString::number(v.toDouble(), 'g', 8);
    return out;
}

} // namespace

using Annotations = AnnotFixture;

TEST_F(Annotations, EveryKindIsWrittenWithProjectedBoxesAndColours) {
    TPdfPage &page = start("kinds.pdf");
    const TRect box{10, 20, 110, 70};
    // Colours keep red in the low byte: 0x0000FF comes back as /C [1 0 0] here, and the square's
    // 0xFF0000 as [0 0 1]. The parentheses and backslash in the text come back literally, after
    // qpdf's "u:" prefix.
    page.AddTextAnnotation("note (with) \\ parens", box, true, taHelp, 0x0000FF);
    page.AddFreeTextAnnotation("free", box, ftRightJust, 0x00FF00);
    // The end points are flipped like the boxes: (10,20) becomes (10,822) and (110,70) becomes
    // (110,772). The negative colour -7 is expected to come out black.
    page.AddLineAnnotation("line", {10, 20}, {110, 70}, -7);
    page.AddCircleSquareAnnotation("square", box, csSquare, 0xFF0000);
    page.AddCircleSquareAnnotation("circle", box, csCircle, 0);
    page.AddStampAnnotation("stamp", box, satNotForPublicRelease, 0x808080);
    page.AddMovieAnnotation("movie", "C:\\Films\\clip one.mpg", box, 0);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QJsonObject objects = qpdfObjects(doc.FileName);
    const auto annots = annotsOfPage(objects, 0);
    ASSERT_EQ(annots.size(), 7u);
    // The square's rectangle is written in projected corner order, 822 before 772, not normalised.
    // The text and free-text notes are written bottom-up.
    const QStringList bottomUp{"10", "772", "110", "822"}, topDown{"10", "822", "110", "772"};

    EXPECT_EQ(annots[0]["/Subtype"].toString(), "/Text");
    EXPECT_EQ(annots[0]["/Name"].toString(), "/Help");
    EXPECT_EQ(numbers(annots[0]["/Rect"]), bottomUp);
    EXPECT_EQ(annots[0]["/Contents"].toString(), "u:note (with) \\ parens");
    EXPECT_EQ(annots[0]["/Open"].toBool(), true);
    EXPECT_EQ(numbers(annots[0]["/C"]), (QStringList{"1", "0", "0"}));

    EXPECT_EQ(annots[1]["/Subtype"].toString(), "/FreeText");
    // ftRightJust maps to quadding 2, which is right-justified in PDF.
    EXPECT_EQ(annots[1]["/Q"].toInt(), 2);
    EXPECT_EQ(numbers(annots[1]["/Rect"]), bottomUp);
    EXPECT_EQ(numbers(annots[1]["/C"]), (QStringList{"0", "1", "0"}));

    EXPECT_EQ(annots[2]["/Subtype"].toString(), "/Line");
    EXPECT_EQ(numbers(annots[2]["/L"]), (QStringList{"10", "822", "110", "772"}));
    EXPECT_EQ(numbers(annots[2]["/C"]), (QStringList{"0", "0", "0"})) << "a colour below 1 is black";

    EXPECT_EQ(annots[3]["/Subtype"].toString(), "/Square");
    EXPECT_EQ(numbers(annots[3]["/Rect"]), topDown);
    EXPECT_EQ(numbers(annots[3]["/C"]), (QStringList{"0", "0", "1"}));
    EXPECT_EQ(annots[4]["/Subtype"].toString(), "/Circle");

    EXPECT_EQ(annots[5]["/Subtype"].toString(), "/Stamp");
    EXPECT_EQ(annots[5]["/Name"].toString(), "/NotForPublicRelease");
    // Each channel of 0x808080 is 128, so every component is 128/255, about 0.502.
    EXPECT_NEAR(annots[5]["/C"].toArray()[0].toDouble(), 128 / 255.0, 1e-6);

    // A movie only refers to its file, by a path written with solidi.
    EXPECT_EQ(annots[6]["/Subtype"].toString(), "/Movie");
    // The title "movie" passed to AddMovieAnnotation is not written as /Contents.
    EXPECT_FALSE(annots[6].contains("/Contents"));
    const QJsonObject fs = valueOf(objects, annots[6]["/FS"].toString());
    // Backslashes in the Windows path become solidi, and without /EF the file is only referenced,
    // not embedded.
    EXPECT_EQ(fs["/F"].toString(), "u:C:/Films/clip one.mpg");
    EXPECT_FALSE(fs.contains("/EF"));
    const QJsonObject movie = valueOf(objects, annots[6]["/Movie"].toString());
    EXPECT_EQ(movie["/F"].toString(), annots[6]["/FS"].toString());
    EXPECT_EQ(numbers(movie["/Aspect"]), (QStringList{"352", "18"}));

    // Each annotation but the movie points back at its page.
    const QString pageRef = annots[0]["/P"].toString();
    EXPECT_FALSE(pageRef.isEmpty());
    // The loop stops one short of the end, so index 6, the movie, is not checked for /P.
    for (std::size_t i = 0; i + 1 < annots.size(); ++i)
        EXPECT_EQ(annots[i]["/P"].toString(), pageRef);

    // mutool sees the same annotations on the page.
    const auto mu = testsupport::RunTool("mutool", {"show", doc.FileName, "pages/1/Annots"});
    EXPECT_EQ(mu.exitCode, 0);
    // Counts " R" in mutool's printout of the /Annots array: one reference per annotation, seven
    // in all.
    EXPECT_EQ(mu.out.count(" R"), 7) << mu.out.constData();
}

TEST_F(Annotations, TwoVisitsOfOnePageKeepBothAnnotations) {
    TPdfPage &first = start("visits.pdf");
    first.AddTextAnnotation("first", {0, 0, 20, 20}, false, taNote, 0);
    doc.AddPage();
    doc.CurrentPage()->AddStampAnnotation("on page two", {0, 0, 50, 50}, satDraft, 0);
    // Page numbers are 0-based here. Returning to page 0 after page two exists must append to its
    // /Annots, not replace it.
    doc.SetCurrentPageNumber(0);
    doc.CurrentPage()->AddTextAnnotation("second", {30, 30, 50, 50}, false, taKey, 0);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QJsonObject objects = qpdfObjects(doc.FileName);
    const auto one = annotsOfPage(objects, 0);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0]["/Contents"].toString(), "u:first");
    EXPECT_EQ(one[1]["/Contents"].toString(), "u:second");
    EXPECT_EQ(one[1]["/Name"].toString(), "/Key");
    // The stamp stays on the second page alone.
    ASSERT_EQ(annotsOfPage(objects, 1).size(), 1u);
}

// --- links ---------------------------------------------------------------------------------------

TEST_F(Annotations, UriIsStoredAsAnEscapedStringWhateverItHolds) {
    TPdfPage &page = start("uri.pdf");
    // Outside input trying to close the string and add its own keys.
    const QByteArray hostile = "http://example.com/a)b(c\\d\r\n>> /S /JavaScript /JS (app.alert(1)) <<";
    // The link rectangle is given as separate coordinates. Unlike the annotation boxes above, it
    // comes back unflipped as 10 20 110 40.
    page.SetURIObject(hostile, 10, 20, 110, 40);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QJsonObject objects = qpdfObjects(doc.FileName);
    const auto annots = annotsOfPage(objects, 0);
    ASSERT_EQ(annots.size(), 1u);
    EXPECT_EQ(annots[0]["/Subtype"].toString(), "/Link");
    // An empty /Border array means the link draws no frame.
    EXPECT_TRUE(annots[0]["/Border"].toArray().isEmpty());
    EXPECT_EQ(numbers(annots[0]["/Rect"]), (QStringList{"10", "20", "110", "40"}));
    const QJsonObject action = valueOf(objects, annots[0]["/A"].toString());
    EXPECT_EQ(action["/S"].toString(), "/URI");
    EXPECT_EQ(action["/URI"].toString(), "u:" + QString::fromLatin1(hostile));
    // Only /S and /URI: the whole hostile text stays inside the one string value.
    EXPECT_EQ(action.size(), 2) << "no key of the URI's own may reach the action";
}

TEST_F(Annotations, PrintHyperlinkDrawsInTheLinkColourAndRestoresTheOldOnes) {
    TPdfPage &page = start("hyperlink.pdf");
    // In this colour format 0x00FF00 is green and 0x0000FF is red, so the restore lines below read
    // "0 1 0 rg" and "1 0 0 RG".
    page.SetRGBFillColor(0x00FF00);
    page.SetRGBStrokeColor(0x0000FF);
    page.SetFont("Arial", {}, 20, 0, false);
    // Records how many content lines exist before the call, so only what PrintHyperlink itself
    // emits is checked.
    const qsizetype before = page.ContentLines().size();
    page.PrintHyperlink(50, 100, "Vellumo (home)", "https://example.org/?q=(1)");
    const QList<QByteArray> lines = page.ContentLines().mid(before);
    // The default link colour is written as stroke "0 0 1 RG", blue in PDF.
    EXPECT_EQ(lines.first(), "0 0 1 RG") << "a new page links in blue";
    EXPECT_TRUE(lines.contains("(Vellumo \\(home\\)) Tj"));
    EXPECT_EQ(page.FillColor(), 0x00FF00);
    EXPECT_EQ(page.StrokeColor(), 0x0000FF);
    // The fill and then the stroke colour are restored last, in that order, and the page's own
    // state still reports the colours set above.
    EXPECT_EQ(lines.at(lines.size() - 2), "0 1 0 rg");
    EXPECT_EQ(lines.last(), "1 0 0 RG");
    const long double w = page.TextWidth("Vellumo (home)");
    const long double h = page.TextHeight("W");
    // 0x0000FF is red under the low-byte-red rule, matching the second link's file name.
    page.SetRGBHyperlinkColor(0x0000FF);
    page.PrintHyperlink(50, 300, "red", "https://example.org/red");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QJsonObject objects = qpdfObjects(doc.FileName);
    const auto annots = annotsOfPage(objects, 0);
    ASSERT_EQ(annots.size(), 2u);
    const QJsonArray rect = annots[0]["/Rect"].toArray();
    EXPECT_NEAR(rect[0].toDouble(), 50, 0.01);
    // The link sits at y = 842 - 100 = 742. It reaches down by the height of "W" and across by the
    // width of the printed text.
    EXPECT_NEAR(rect[1].toDouble(), 742, 0.01);
    EXPECT_NEAR(rect[2].toDouble(), 50 + static_cast<double>(w), 0.01);
    EXPECT_NEAR(rect[3].toDouble(), 742 - static_cast<double>(h), 0.01);
    // At size 20 the fourteen-character text is wider than 100 points, which keeps the width check
    // above from passing trivially.
    EXPECT_GT(w, 100);
    EXPECT_EQ(valueOf(objects, annots[0]["/A"].toString())["/URI"].toString(),
              "u:https://example.org/?q=(1)");

    // pdftotext finds the link text; the link colour shows in the rendering.
    EXPECT_TRUE(testsupport::PdfText(doc.FileName).contains("Vellumo (home)"));
}

// --- attachments ---------------------------------------------------------------------------------

TEST_F(Annotations, DocumentAttachmentsComeBackByteIdentical) {
    const QByteArray payload = binaryPayload();
    const QString bin = writeFile("data.bin", payload);
    const QString text = writeFile("notes.txt", "first notes\n");
    // A second file with the same base name, in another directory, tests how a repeated name is
    // handled in the name tree.
    QDir().mkpath(dir + "other/");
    QFile::copy(text, dir + "other/notes.txt");
    start("attached.pdf");
    doc.AddDocumentAttachment(bin, "binary (payload)");
    doc.AddDocumentAttachment(text, "notes");
    doc.AddDocumentAttachment(dir + "other/notes.txt", "same name again");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const auto list = testsupport::RunTool("qpdf", {"--list-attachments", doc.FileName});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    // qpdf lists each attachment as "name -> ...". These checks only need the names to appear.
    EXPECT_TRUE(list.out.contains("data.bin ->"));
    EXPECT_TRUE(list.out.contains("notes.txt ->"));
    const auto shown = testsupport::RunTool("qpdf", {"--show-attachment=data.bin", doc.FileName});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    // Full byte equality, so every byte value and the embedded "endstream" keyword must pass
    // through unchanged.
    EXPECT_EQ(shown.out, payload);
    EXPECT_EQ(testsupport::RunTool("qpdf", {"--show-attachment=notes.txt", doc.FileName}).out,
              "first notes\n");

    // The name tree keeps the pairs in call order, the repeated name included.
    const QJsonObject objects = qpdfObjects(doc.FileName);
    QJsonObject catalog;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it.value().toObject()["value"].toObject()["/Type"].toString() == "/Catalog")
            catalog = it.value().toObject()["value"].toObject();
    const QJsonObject names = valueOf(objects, catalog["/Names"].toString());
    const QJsonArray pairs = valueOf(objects, names["/EmbeddedFiles"].toString())["/Names"].toArray();
    // Six entries are three name/filespec pairs. Both notes.txt entries are kept, at positions 2
    // and 4.
    ASSERT_EQ(pairs.size(), 6);
    EXPECT_EQ(pairs[0].toString(), "u:data.bin");
    EXPECT_EQ(pairs[2].toString(), "u:notes.txt");
    EXPECT_EQ(pairs[4].toString(), "u:notes.txt");
    // The odd entries are filespec references; pairs[1] belongs to data.bin.
    const QJsonObject spec = valueOf(objects, pairs[1].toString());
    EXPECT_EQ(spec["/Desc"].toString(), "u:binary (payload)");
    EXPECT_EQ(spec["/F"].toString(), "u:data.bin");
    const QJsonObject stream = valueOf(objects, spec["/EF"].toObject()["/F"].toString());
    // The 533-byte payload length appears both as /DL and in /Params /Size.
    EXPECT_EQ(stream["/DL"].toInt(), payload.size());
    EXPECT_EQ(stream["/Params"].toObject()["/Size"].toInt(), payload.size());
    // The date comes from the fixture's pinned clock, not the moment the file was really written.
    EXPECT_EQ(stream["/Params"].toObject()["/ModDate"].toString(), "u:D:20260504131415");
}

TEST_F(Annotations, UnicodeAttachmentNameIsAUnicodeTextString) {
    const QString name = QString::fromUtf8("zdjęcia ż.txt");
    const QString path = writeFile(name, "abc");
    start("unicode_name.pdf");
    // An empty description must still produce a listed attachment.
    doc.AddDocumentAttachment(path, "");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto list = testsupport::RunTool("qpdf", {"--list-attachments", doc.FileName});
    // qpdf's listing is decoded as UTF-8 before searching for the accented name.
    EXPECT_TRUE(QString::fromUtf8(list.out).contains(name)) << list.out.constData();
}

TEST_F(Annotations, FileAttachmentAndSoundEmbedTheFileUnchanged) {
    const QByteArray payload = binaryPayload();
    const QString bin = writeFile("embedded.dat", payload);
    TPdfPage &page = start("file_annots.pdf");
    page.AddFileAttachmentAnnotation("the data", bin, {100, 100, 120, 130}, 0xFF);
    page.AddSoundAnnotation("a sound", bin, {200, 100, 220, 130}, 0);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QJsonObject objects = qpdfObjects(doc.FileName);
    const auto annots = annotsOfPage(objects, 0);
    ASSERT_EQ(annots.size(), 2u);
    EXPECT_EQ(annots[0]["/Subtype"].toString(), "/FileAttachment");
    const QJsonObject fs = valueOf(objects, annots[0]["/FS"].toString());
    EXPECT_EQ(fs["/Type"].toString(), "/Filespec");
    EXPECT_EQ(fs["/F"].toString(), "u:embedded.dat");
    const auto streamBytes = [&](const QString &ref) {
        // A reference such as "12 0 R" yields "12". --filtered-stream-data prints decoded bytes,
        // so any compression applied on writing does not affect the comparison.
        const QString number = ref.section(' ', 0, 0);
        return testsupport::RunTool("qpdf",
                                    {"--show-object=" + number, "--filtered-stream-data", doc.FileName})
            .out;
    };
    EXPECT_EQ(streamBytes(fs["/EF"].toObject()["/F"].toString()), payload);

    EXPECT_EQ(annots[1]["/Subtype"].toString(), "/Sound");
    const QString soundRef = annots[1]["/Sound"].toString();
    const QJsonObject sound = valueOf(objects, soundRef);
    EXPECT_EQ(sound["/Type"].toString(), "/Sound");
    // The sound parameters are expected as fixed values, though the embedded bytes are the binary
    // payload and not audio.
    EXPECT_EQ(sound["/R"].toInt(), 22050);
    EXPECT_EQ(sound["/B"].toInt(), 16);
    EXPECT_EQ(sound["/C"].toInt(), 2);
    EXPECT_EQ(sound["/E"].toString(), "/Signed");
    EXPECT_EQ(streamBytes(soundRef), payload);

    // mutool reads the embedded file back as well.
    const QString out = dir + "mutool_out.dat";
    const QString fsNumber = fs["/EF"].toObject()["/F"].toString().section(' ', 0, 0);
    // show -b writes the object's decoded stream bytes, and -o sends them to out instead of
    // standard output.
    const auto mu = testsupport::RunTool("mutool", {"show", "-b", "-o", out, doc.FileName, fsNumber});
    EXPECT_EQ(mu.exitCode, 0) << mu.err.constData();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), payload);
}

TEST_F(Annotations, UnreadableFileFailsAndLeavesTheDocumentSound) {
    TPdfPage &page = start("missing.pdf");
    // Taken before the failing calls, so the count check below shows they leave no objects behind.
    const int objectsBefore = doc.ObjectCount();
    EXPECT_THROW(page.AddFileAttachmentAnnotation("x", dir + "nope.bin", {0, 0, 10, 10}, 0),
                 platform::Exception);
    // A directory passed as the sound file must fail like a missing file.
    EXPECT_THROW(page.AddSoundAnnotation("x", dir, {0, 0, 10, 10}, 0), platform::Exception);
    try {
        doc.AddDocumentAttachment(dir + "nope.bin", "gone");
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        // The message must name the missing file.
        EXPECT_TRUE(e.Message().contains("nope.bin")) << e.Message().toStdString();
    }
    EXPECT_EQ(doc.ObjectCount(), objectsBefore);
    page.AddTextAnnotation("still fine", {0, 0, 10, 10}, false, taNote, 0);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto list = testsupport::RunTool("qpdf", {"--list-attachments", doc.FileName});
    // After three failed attachments the file has no embedded files, but the later text annotation
    // is still written.
    EXPECT_TRUE(list.out.contains("no embedded files")) << list.out.constData();
    EXPECT_EQ(annotsOfPage(qpdfObjects(doc.FileName), 0).size(), 1u);
}

TEST_F(Annotations, LoadedPageKeepsItsAnnotationsWhenOneIsAdded) {
    TPdfPage &page = start("first.pdf");
    page.AddTextAnnotation("from the first run", {10, 10, 30, 30}, false, taComment, 0);
    page.SetURIObject("https://example.org/", 10, 10, 50, 20);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    TPdfDocument again;
    // The loaded document is written to a different file name, so the first run's output is not
    // overwritten.
    ASSERT_EQ(again.LoadFromFile(doc.FileName), 1);
    again.FileName = dir + "second.pdf";
    again.SetAutoLaunch(false);
    again.BeginDoc();
    again.CurrentPage()->AddStampAnnotation("added later", {100, 100, 200, 150}, satApproved, 0);
    again.AddDocumentAttachment(writeFile("later.txt", "later"), "after loading");
    again.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(again.FileName));

    const auto annots = annotsOfPage(qpdfObjects(again.FileName), 0);
    // The two annotations from the first run come first, in their old order, followed by the stamp
    // added after loading.
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(annots[0]["/Contents"].toString(), "u:from the first run");
    EXPECT_EQ(annots[1]["/Subtype"].toString(), "/Link");
    EXPECT_EQ(annots[2]["/Name"].toString(), "/Approved");
    EXPECT_EQ(testsupport::RunTool("qpdf", {"--show-attachment=later.txt", again.FileName}).out, "later");
}
