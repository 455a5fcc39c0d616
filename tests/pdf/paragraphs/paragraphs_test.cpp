// Paragraph text flow: where lines go (the text operators' positions), how they break and continue
// on new pages (pdftotext -layout of the written file), and the paragraph errors.
#include "TestSupport.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "pdf/paragraphs/PdfParagraph.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

using namespace pdf;

namespace {

struct ParaFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    TPdfDocument doc;

    // A started document whose first page is user-defined, in the given font.
    TPdfPage &start(const QString &name, float w, float h, const QString &font = "Arial", float size = 10) {
        // Sets the output path and starts the document. The first page is then resized and given
        // the font before any paragraph is made.
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        TPdfPage &p = *doc.CurrentPage();
        p.SetPageSize(psUserDefined);
        p.SetOrientation(vpoPortrait);
        p.SetPageWidth(w);
        p.SetPageHeight(h);
        p.SetFont(font, {}, size, 0, false);
        return p;
    }
    // Gives direct access to the document's paragraph state, used to reach a stored paragraph
    // without going through `BeginParagraph`.
    TPdfParagraphState &st() { return doc.ParagraphState(); }
};

// The (x, y) of every "Td" the page wrote after line `from`, in page coordinates (y down).
std::vector<std::pair<double, double>> textPoints(TPdfPage &page, qsizetype from) {
    std::vector<std::pair<double, double>> out;
    // `from` is the content line count taken before printing, so Td lines written earlier, such as
    // in page setup, are not counted.
    const QList<QByteArray> lines = page.ContentLines().mid(from);
    for (const QByteArray &l : lines)
        if (l.endsWith(" Td")) {
            const QList<QByteArray> parts = l.split(' ');
            // A Td line is "x y Td" with y measured up from the bottom, so y becomes `height - y`.
            // For example, on a 300-point page, 240 becomes 60.
            out.push_back({parts[0].toDouble(), page.GetPageHeight() - parts[1].toDouble()});
        }
    return out;
}

// pdftotext -layout of each page, lines trimmed, empty lines dropped.
std::vector<QStringList> layoutPages(const QString &path) {
    const auto r = testsupport::RunTool("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    EXPECT_EQ(r.exitCode, 0);
    std::vector<QStringList> pages;
    // pdftotext ends each page with a form feed. Splitting leaves a blank piece after the last
    // one, which is dropped.
    QStringList pageTexts = QString::fromUtf8(r.out).split(QChar('\f'));
    if (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    for (const QString &p : pageTexts) {
        QStringList lines;
        for (const QString &l : p.split('\n'))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        pages.push_back(lines);
    }
    return pages;
}

// Returns `n` letters cycling a to z. For example, 28 gives the alphabet followed by "ab".
QByteArray digits(int n) {
    QByteArray s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

} // namespace

using Paragraphs = ParaFixture;

TEST_F(Paragraphs, LeftTextsContinueOnTheLineAndRightTextStartsTheNext) {
    TPdfPage &page = start("left_right.pdf", 400, 300);
    // Paragraph indexes start at 1, and 0 is rejected in the errors test.
    const int p = doc.CreateParagraph(20, jtLeft, 30, 40, 50, 30);
    EXPECT_EQ(p, 1);
    doc.BeginParagraph(p);
    const long double h = page.TextHeight("W");
    const qsizetype from = page.ContentLines().size();
    doc.CurrentParagraph()->PrintText("Hello ");
    const long double hello = page.TextWidth("Hello ");
    doc.CurrentParagraph()->PrintText("world");
    // A change to right justification puts the next text on a new line, ending at the right
    // margin: x is 400 − 40 − width.
    doc.CurrentParagraph()->SetJustification(jtRight);
    doc.CurrentParagraph()->PrintText("right");
    const long double right = page.TextWidth("right");

    // Td takes the baseline, one ascent below the line's top.
    const auto pts = textPoints(page, from);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[0].first, 50, 0.01);
    EXPECT_NEAR(pts[0].second, 50 + h, 0.01);
    EXPECT_NEAR(pts[1].first, 50 + hello, 0.01);
    EXPECT_NEAR(pts[1].second, 50 + h, 0.01);
    EXPECT_NEAR(pts[2].first, 400 - 40 - right, 0.01);
    EXPECT_NEAR(pts[2].second, 50 + 2 * h, 0.01);
    // The current line is the baseline of the last text written, two heights below the top.
    EXPECT_NEAR(doc.CurrentParagraph()->GetCurrentLine(), 50 + 2 * h, 0.01);
    doc.EndParagraph();
    // `EndParagraph` leaves the document with no current paragraph.
    EXPECT_EQ(doc.CurrentParagraph(), nullptr);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto pages = layoutPages(doc.FileName);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (QStringList{"Hello world", "right"}));
}

// The first centered text sits one text height below where a left-justified line would be, and
// each later centered text sits two heights further down.
TEST_F(Paragraphs, CenteredTextsStartOneLineDownAndLeaveAnEmptyLineBetween) {
    TPdfPage &page = start("centered.pdf", 400, 300);
    doc.BeginParagraph(doc.CreateParagraph(0, jtCenter, 40, 10, 30, 30));
    const long double h = page.TextHeight("W");
    const qsizetype from = page.ContentLines().size();
    doc.CurrentParagraph()->PrintText("one");
    doc.CurrentParagraph()->PrintText("two");
    const auto pts = textPoints(page, from);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0].first, 400 / 2.0 + 40 / 2.0 - page.TextWidth("one") / 2, 0.01);
    EXPECT_NEAR(pts[0].second, 30 + h + h, 0.01);
    EXPECT_NEAR(pts[1].second, 30 + 3 * h + h, 0.01);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
}

TEST_F(Paragraphs, LongTextBreaksBetweenMarginsAndContinuesOnNewPagesInItsFont) {
    // Liberation Mono: every character 6 points wide at size 10, so 40 fit in 243 points.
    TPdfPage &page = start("flow.pdf", 300, 120, "Courier New", 10);
    doc.BeginParagraph(doc.CreateParagraph(0, jtLeft, 30, 27, 20, 20));
    const long double h = page.TextHeight("W");
    const QByteArray text = digits(1000);
    doc.CurrentParagraph()->PrintText(text);
    doc.EndParagraph();
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    // Lines on the first page while the next one still ends above the bottom margin.
    int firstPageLines = 1;
    // Counts the lines whose baselines stay within the bottom margin. For example, with h = 11.5
    // the lines run while 20 + (n+1)·11.5 ≤ 100, so n = 5.
    while (20 + (firstPageLines + 1) * h <= 120 - 20)
        ++firstPageLines;
    const auto pages = layoutPages(doc.FileName);
    ASSERT_GE(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), firstPageLines);
    QByteArray joined;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (int l = 0; l < pages[p].size(); ++l) {
            const QByteArray line = pages[p][l].toLatin1();
            // The new pages are A4 (595 points): 538 points hold 89 characters of the same font.
            if (!(p + 1 == pages.size() && l + 1 == pages[p].size()))
                EXPECT_EQ(line.size(), p == 0 ? 40 : 89) << "page " << p << " line " << l;
            joined += line;
        }
    // Joining all the lines gives back the whole text, so no character is lost or repeated at line
    // or page breaks.
    EXPECT_EQ(joined, text);
    const auto fonts = testsupport::RunTool("pdffonts", {doc.FileName}).out;
    // `pdffonts` must not list LiberationSans, so the continuation pages have not switched to
    // another font.
    EXPECT_FALSE(fonts.contains("LiberationSans")) << "the continuation keeps the paragraph's font";
}

TEST_F(Paragraphs, WideTextFlowsWithItsOwnWidths) {
    TPdfPage &page = start("wide.pdf", 300, 400, "Courier New", 10);
    (void)page;
    doc.BeginParagraph(doc.CreateParagraph(0, jtLeft, 30, 27, 20, 20));
    QString text;
    const QString letters = QString::fromUtf8("zażółćgęśląjaźń");
    // Cycles the 15 letters to build 100 characters, and 40 of them fill the 243-point width,
    // giving lines of 40, 40 and 20.
    for (int i = 0; i < 100; ++i)
        text += letters[i % letters.size()];
    doc.CurrentParagraph()->ShowUnicodeText(text);
    // The second text starts a fourth line instead of continuing the 20-character third line.
    doc.CurrentParagraph()->ShowUnicodeText(QString::fromUtf8("Łódź"));
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto pages = layoutPages(doc.FileName);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 4);
    EXPECT_EQ(pages[0][0], text.left(40));
    EXPECT_EQ(pages[0][1], text.mid(40, 40));
    EXPECT_EQ(pages[0][2], text.mid(80));
    EXPECT_EQ(pages[0][3], QString::fromUtf8("Łódź")) << "a wide text ends below its last line";
}

TEST_F(Paragraphs, TooWideCharacterStandsAloneOnItsLine) {
    // The 100-point page minus 40-point margins on both sides leaves 20 points, too narrow for one
    // letter at size 40. Each letter still gets a Td and a line of its own.
    TPdfPage &page = start("narrow.pdf", 100, 300, "Arial", 40);
    doc.BeginParagraph(doc.CreateParagraph(0, jtLeft, 40, 40, 10, 10));
    const qsizetype from = page.ContentLines().size();
    doc.CurrentParagraph()->PrintText("WMW");
    EXPECT_EQ(textPoints(page, from).size(), 3u);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(layoutPages(doc.FileName)[0], (QStringList{"W", "M", "W"}));
}

TEST_F(Paragraphs, TextsGivenOneByOneDoNotRunOffThePage) {
    start("many_lines.pdf", 300, 200, "Arial", 12);
    doc.BeginParagraph(doc.CreateParagraph(0, jtRight, 20, 20, 20, 20));
    // Forty texts, each followed by `NewLine`, overflow the 200-point page. They must continue on
    // later pages, with all lines in order.
    for (int i = 0; i < 40; ++i) {
        doc.CurrentParagraph()->PrintText("line " + QByteArray::number(i));
        doc.CurrentParagraph()->NewLine();
    }
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto pages = layoutPages(doc.FileName);
    ASSERT_GE(pages.size(), 2u);
    QStringList all;
    for (const auto &p : pages)
        all += p;
    ASSERT_EQ(all.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(all[i], "line " + QString::number(i));
}

TEST_F(Paragraphs, ErrorsNameTheFault) {
    start("errors.pdf", 300, 300);
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const platform::Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // Index 1 is rejected before any paragraph has been created.
    EXPECT_EQ(message([&] { doc.BeginParagraph(1); }), "Incorrect paragraph index.");
    const int p = doc.CreateParagraph(0, jtLeft, 10, 10, 10, 10);
    EXPECT_EQ(message([&] { doc.BeginParagraph(0); }), "Incorrect paragraph index.");
    EXPECT_EQ(message([&] { doc.BeginParagraph(p + 1); }), "Incorrect paragraph index.");
    // A paragraph built directly from the stored state is not the document's current one, so
    // printing through it throws. It still throws after that paragraph has been begun and ended.
    TPdfPara loose(doc, st().Paragraphs[0]);
    EXPECT_EQ(message([&] { loose.PrintText("x"); }), "Current paragraph is nil");
    EXPECT_EQ(message([&] { loose.ShowUnicodeText("x"); }), "Current paragraph is nil");
    doc.BeginParagraph(p);
    doc.EndParagraph();
    EXPECT_EQ(message([&] { loose.PrintText("x"); }), "Current paragraph is nil");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
}
