// Text on PDF pages: fonts as the checker tools see them, text measurement against rendering, the
// content lines of the text operators and the font objects of the written file.
#include "TestSupport.h"
#include "tests/platform/fonts/TestFonts.h"
#include "TextPdf.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/PdfFontStore.h"
#include "pdf/fonts/TrueTypeFace.h"
#include "pdf/page/PdfPageText.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Ui.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

#include <gtest/gtest.h>

using namespace pdf;
using namespace texttest;

namespace {

// Each test gets a clock built with one fixed date and time, a scripted UI, and the directory its
// output files go to.
struct TextFixture : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
};

// Counts lines equal to line in full, not lines that merely contain it.
int countOf(const QList<QByteArray> &lines, const QByteArray &line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The lines a page wrote after `from`.
QList<QByteArray> linesAfter(const TPdfPage *page, qsizetype from) {
    return page->ContentLines().mid(from);
}

// Turns each character into its Liberation Sans glyph id as four upper-case hex digits, e.g. glyph
// 36 becomes "0024", the form the two-byte Tj strings take.
QByteArray hexGlyphs(const QString &text) {
    auto face = pdf::TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    QByteArray out;
    for (QChar c : text)
        out += QByteArray::number(face->GlyphOfChar(c.unicode()), 16).toUpper().rightJustified(4, '0');
    return out;
}

} // namespace

using PdfText = TextFixture;

// --- what the checker tools see -------------------------------------------------------------------

TEST_F(PdfText, PolishTextExtractsExactlyFromEmbeddedSubsets) {
    // Four fonts over three pages: Arial on the first, bold Times and italic Courier on the
    // second, Tahoma on the third.
    TPdfDocument doc;
    StartDocument(doc, dir + "polish.pdf", 700, 200);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 24, 0, false);
    page->UnicodeTextOutStr(20, 20, 0, kPolish);
    page = AddUserPage(doc, 700, 200);
    page->SetFont("Times New Roman", {fsBold}, 18, 0, false);
    page->UnicodeTextOutStr(20, 20, 0, kPolish);
    page->SetFont("Courier New", {fsItalic}, 14, 0, false);
    page->UnicodeTextOutStr(20, 100, 0, kPolish);
    page = AddUserPage(doc, 700, 200);
    page->SetFont("Tahoma", {}, 20, 0, false);
    page->UnicodeTextOutStr(20, 20, 0, kPolish);
    doc.EndDoc();

    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QStringList pages = PageTexts(doc.FileName);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0], kPolish);
    // The second page holds two lines of text, so its first and last lines are compared.
    EXPECT_EQ(pages[1].split('\n').first(), kPolish);
    EXPECT_EQ(pages[1].split('\n').last(), kPolish);
    EXPECT_EQ(pages[2], kPolish);

    const auto fonts = PdfFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 4u);
    // A subset tag is six capitals and a plus sign in front of the face name.
    const QRegularExpression tagged("^[A-Z]{6}\\+");
    for (const FontRow &f : fonts) {
        EXPECT_EQ(f.type, "CID TrueType") << f.name.toStdString();
        EXPECT_EQ(f.encoding, "Identity-H");
        EXPECT_EQ(f.emb, "yes");
        EXPECT_EQ(f.sub, "yes");
        EXPECT_EQ(f.uni, "yes");
        EXPECT_TRUE(tagged.match(f.name).hasMatch()) << f.name.toStdString();
    }
    // Each font is named after the face whose outlines it embeds, never after the face asked for.
    auto embedded = [](const char *family, bool bold, bool italic) {
        // The expected suffix comes from the face the font service resolves for the same request.
        return "+" + QString::fromLatin1(
                         EmbeddedFaceName(*platform::FontService::Get().Resolve(family, bold, italic)));
    };
    EXPECT_TRUE(fonts[0].name.endsWith(embedded("Arial", false, false))) << fonts[0].name.toStdString();
    EXPECT_TRUE(fonts[1].name.endsWith(embedded("Times New Roman", true, false))) << fonts[1].name.toStdString();
    EXPECT_TRUE(fonts[2].name.endsWith(embedded("Courier New", false, true))) << fonts[2].name.toStdString();
    EXPECT_TRUE(fonts[3].name.endsWith(embedded("Tahoma", false, false))) << fonts[3].name.toStdString();
    for (const FontRow &f : fonts)
        for (const char *asked : {"Helvetica", "Times", "Courier", "Tahoma", "Arial"})
            EXPECT_FALSE(f.name.contains(asked)) << f.name.toStdString();
}

TEST_F(PdfText, ExtractedSubsetHasTheSourceOutlines) {
    TPdfDocument doc;
    StartDocument(doc, dir + "subset.pdf", 700, 100);
    doc.CurrentPage()->SetFont("Arial", {}, 20, 0, false);
    doc.CurrentPage()->UnicodeTextOutStr(10, 10, 0, kPolish);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    const QString out = dir + "extract/";
    QDir().mkpath(out);
    // mutool extract writes into the working directory, hence the shell cd into a fresh folder.
    auto r =
        testsupport::RunTool("sh", {"-c", QString("cd '%1' && mutool extract '%2'").arg(out, doc.FileName)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Arial on a single page must produce exactly one subset font program.
    const QStringList programs = QDir(out).entryList({"font-*.ttf"});
    ASSERT_EQ(programs.size(), 1);
    testsupport::KeepArtifact(out + programs[0]);

    auto face = pdf::TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    QStringList args{QString(VELLUMO_SOURCE_DIR) + "/tests/pdf/fonts/compare_outlines.py", kLiberationSans,
                     out + programs[0]};
    // Each argument pairs a Liberation Sans glyph id with the same id in the extracted program, so
    // the subset must keep the source glyph numbers; the test wants "OK" as the script's only
    // output.
    for (QChar c : kPolish) {
        const int g = face->GlyphOfChar(c.unicode());
        args << QString("%1:%1").arg(g);
    }
    auto cmp = testsupport::RunTool("/usr/bin/python3", args);
    EXPECT_EQ(QString::fromUtf8(cmp.out + cmp.err).trimmed(), QString("OK"));
}

TEST_F(PdfText, TextWidthMatchesTheRenderedTextEnd) {
    struct Case {
        const char *face;
        TFontStyles styles;
        float size;
    };
    const Case cases[] = {{"Arial", {}, 24},
                          {"Times New Roman", {fsBold, fsItalic}, 31.5f},
                          {"Courier New", {}, 17},
                          {"Arial", {fsBold}, 11}};
    const QString text =
        kPolish + " " + kPolish + QChar(0x2588); // ends in a full block: ink up to the advance
    TPdfDocument doc;
    StartDocument(doc, dir + "widths.pdf", 1400, 80);
    std::vector<long double> ends;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TPdfPage *page = i == 0 ? doc.CurrentPage() : AddUserPage(doc, 1400, 80);
        page->SetFont(cases[i].face, cases[i].styles, cases[i].size, 0, false);
        const float x = 10.25f;
        page->UnicodeTextOutStr(x, 15, 0, text);
        // The expected end is X plus the width the text layer measures, in points.
        ends.push_back(x + page->Text().UnicodeTextWidth(reinterpret_cast<const char16_t *>(text.utf16()),
                                                         int(text.size())));
    }
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const QImage img = RenderPage(doc.FileName, int(i) + 1, 300);
        ASSERT_FALSE(img.isNull());
        // rightmost tracks the furthest inked column over all rows; each row scans leftward only
        // until it reaches the current rightmost, and pixels darker than 128 count as ink.
        int rightmost = -1;
        for (int y = 0; y < img.height(); ++y) {
            const uchar *row = img.constScanLine(y);
            for (int x = img.width() - 1; x > rightmost; --x)
                if (row[x] < 128) {
                    rightmost = x;
                    break;
                }
        }
        // Points become pixels at 300 dpi, so an end at 72 pt is 300 px; rightmost is the last
        // inked column, so rightmost + 1 is the ink's right edge, allowed one pixel of error.
        const double expected = double(ends[i]) * 300.0 / 72.0;
        EXPECT_NEAR(rightmost + 1, expected, 1.0) << cases[i].face << " " << cases[i].size;
    }
}

// --- content lines -------------------------------------------------------------------------------------

TEST_F(PdfText, UnicodeTextLinesAndTextMatrix) {
    TPdfDocument doc;
    StartDocument(doc, dir + "lines.pdf", 300, 400);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, false);
    // Recording the line count first lets linesAfter return only what the next output writes.
    qsizetype from = page->ContentLines().size();
    page->UnicodeTextOutStr(10, 20, 0, "Ab");
    const QByteArray glyphs = hexGlyphs("Ab");
    // The Tm y is page height minus Y minus the ascent: 400 - 20 - 905 × 10 / 1000 = 370.95, so Y
    // is the top of the text.
    EXPECT_EQ(linesAfter(page, from),
              (QList<QByteArray>{"/F0 10 Tf", "BT", "1 0 0 1 10 370.95 Tm", "<" + glyphs + "> Tj", "ET"}));

    from = page->ContentLines().size();
    page->UnicodeTextOutStr(10, 40, 0, "Ab");
    EXPECT_EQ(linesAfter(page, from).first(), "/F0 10 Tf") << "every text output writes its own Tf";

    page->SetFont("Arial", {}, 12, 0, false);
    from = page->ContentLines().size();
    // At 90 degrees the Tm y is 400 - 20 = 380 with no ascent subtracted, while the ascent 10.86
    // moves x from 10 to 20.86.
    page->UnicodeTextOutStr(10, 20, 90, "A");
    const auto lines = linesAfter(page, from);
    EXPECT_EQ(lines[0], "/F0 12 Tf") << "a new size keeps the resource name";
    // 90 degrees: reads upward, the baseline one ascent (905 x 12 / 1000) right of X.
    EXPECT_EQ(lines[2], "0 1 -1 0 20.86 380 Tm");

    from = page->ContentLines().size();
    page->UnicodeTextOutStr(0, 0, 0, QString(QChar(0x0378)) + "A"); // unassigned: in no font
    // Index 3 is the Tj line after Tf, BT and Tm; the unassigned character is written as glyph 0.
    EXPECT_EQ(linesAfter(page, from)[3], "<0000" + hexGlyphs("A") + "> Tj");
    EXPECT_EQ(page->Text().CurrentFont().ProcChar(0xFFFF), "0000") << "U+FFFF stays inside the table";
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
}

TEST_F(PdfText, TextStateOperatorsWriteOnlyChanges) {
    TPdfDocument doc;
    StartDocument(doc, dir + "state.pdf", 300, 400);
    TPdfPage *page = doc.CurrentPage();
    const qsizetype from = page->ContentLines().size();
    // Setting the default values writes nothing, and repeating a value already set writes nothing
    // a second time.
    page->SetCharacterSpacing(0);
    page->SetHorizontalScaling(100);
    page->SetWordSpacing(0);
    page->SetLeading(0);
    page->SetCharacterSpacing(1.5f);
    page->SetCharacterSpacing(1.5f);
    page->SetWordSpacing(2);
    page->SetLeading(12.125f);
    page->SetHorizontalScaling(50);
    // A second BeginText and a second EndText add no BT or ET, so text objects never nest.
    page->BeginText();
    page->BeginText();
    page->MoveTextPoint(10, 20);
    page->SetTextRise(-3);
    page->MoveToNextLine();
    // Parentheses and backslash are escaped in literal strings; with the flag true the text is
    // written as hex instead, "a(" as <6128>.
    page->ShowText("a(b)\\", false);
    page->ShowText("a(", true);
    // Negative zero and -0.00001 both print as 0, while 12.125 and 0.123456 are rounded to 12.13
    // and 0.1235.
    page->SetTextMatrix(1, -0.0f, -0.00001f, 1, 0.123456f, 2);
    page->EndText();
    page->EndText();
    EXPECT_EQ(linesAfter(page, from),
              (QList<QByteArray>{"1.5 Tc", "2 Tw", "12.13 TL", "50 Tz", "BT", "10 380 Td", "-3 Ts", "T*",
                                 "(a\\(b\\)\\\\) Tj", "<6128> Tj", "1 0 0 1 0.1235 2 Tm", "ET"}));
    doc.EndDoc();
}

// "Q" takes back what was written since its "q": the page writes such a value again when asked.
TEST_F(PdfText, StateWrittenInsideQIsWrittenAgainAfterIt) {
    TPdfDocument doc;
    StartDocument(doc, dir + "restore.pdf", 300, 400);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, false);
    page->SetRGBFillColor(0x0000FF);
    page->GStateSave();
    page->SetCharacterSpacing(1.5f);
    page->SetHorizontalScaling(50);
    page->SetRGBFillColor(0x00FF00);
    page->SetLineWidth(3);
    page->SetDash({4, 2}, 1);
    // ProcessFont(true) writes the font's Tf inside the saved state, so after Q the page must
    // write Tf again.
    page->Text().ProcessFont(true);
    EXPECT_EQ(page->State().HorizontalScaling, 50);
    ASSERT_TRUE(page->GStateRestore());
    // Restore returns the fill colour, line width and dash to their values before q.
    EXPECT_EQ(page->FillColor(), 0x0000FF);
    EXPECT_EQ(page->LineWidth(), 1);
    EXPECT_TRUE(page->State().Dash.empty());
    // 6.67 is the plain width of A at size 10, so spacing 1.5 or scaling 50 still in effect would
    // change it.
    EXPECT_NEAR(double(page->TextWidth("A")), 6.67, 1e-5) << "measured with the state in effect";
    const qsizetype from = page->ContentLines().size();
    // The same values that were set inside q are written again because Q took them back.
    page->SetCharacterSpacing(1.5f);
    page->SetHorizontalScaling(50);
    page->UnicodeTextOutStr(10, 20, 0, "A");
    const auto lines = linesAfter(page, from);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"1.5 Tc", "50 Tz", "/F0 10 Tf"}))
        << "the font's Tf went with the Q as well";
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
}

TEST_F(PdfText, TextWidthAndHeightRules) {
    TPdfDocument doc;
    StartDocument(doc, dir + "measure.pdf", 300, 400);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, false);
    // The height of any text, even empty, is the ascent: 905 × 10 / 1000 = 9.05.
    EXPECT_NEAR(double(page->TextHeight("")), 9.05, 1e-6);
    EXPECT_NEAR(double(page->TextWidth("A")), 6.67, 1e-5); // A + B + C at an em of 1000, as /Widths
    const long double ab = page->TextWidth("A B");
    page->SetWordSpacing(3);
    page->SetCharacterSpacing(0.5f);
    // "A B" has one blank and three characters: word spacing 3 once plus character spacing 0.5
    // three times, 4.5 over the unspaced width.
    EXPECT_NEAR(double(page->TextWidth("A B")), double(ab) + 3 + 3 * 0.5, 1e-4);
    EXPECT_NEAR(double(page->TextWidth("A ")),
                double(page->TextWidth("A")) + 0.5 + page->TextWidth(" ") - 0.5, 1e-4)
        << "no word spacing for the last blank";
    EXPECT_NEAR(double(page->TextWidth(QByteArray("\x01", 1))), 0, 1e-9) << "no spacing after a zero width";
    page->SetWordSpacing(0);
    page->SetCharacterSpacing(0);
    // Bytes are measured in the code page the font is written in: 0xB3 is the superscript three of
    // windows-1252 in a charset-0 font and "ł" in an East European one (sizes 100: 1 unit = 0.1).
    const auto widthOf = [&](char16_t ch) { return double(page->Text().UnicodeTextWidth(&ch, 1)); };
    page->SetFont("Times New Roman", {}, 100, 0, false);
    EXPECT_NEAR(double(page->TextWidth("\xB3")), widthOf(u'\u00B3'), 0.11);
    // Under charset 0 the byte must measure differently from "ł" by more than a point.
    EXPECT_GT(std::fabs(double(page->TextWidth("\xB3")) - widthOf(u'ł')), 1);
    // Charset 238 makes the same byte measure as "ł".
    page->SetFont("Times New Roman", {}, 100, 238, false);
    EXPECT_NEAR(double(page->TextWidth("\xB3")), widthOf(u'ł'), 0.11);
    doc.EndDoc();
}

TEST_F(PdfText, EightBitTextLines) {
    TPdfDocument doc;
    doc.SetCompressionMethod(cmNone);
    StartDocument(doc, dir + "eightbit.pdf", 300, 400);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, false);
    const qsizetype from = page->ContentLines().size();
    // 0xA0 is written as a plain blank and 0xAD as a hyphen, parentheses are escaped, and the text
    // is placed with Td at the same ascent-lowered y, 370.95.
    page->OutText(10, 20, 0, "a\xA0(b)\xAD");
    EXPECT_EQ(linesAfter(page, from),
              (QList<QByteArray>{"/F0 10 Tf", "BT", "10 370.95 Td", "(a \\(b\\)-) Tj", "ET"}));
    // A second output through PrintText still leaves a single font in the pdffonts list.
    page->PrintText(10, 60, 0, "Hello");
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(PageTexts(doc.FileName).value(0).split('\n').value(0).trimmed(), QString("a (b)-"));
    const auto fonts = PdfFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 1u);
    // Arial is written as the standard Helvetica, unembedded, with WinAnsi encoding.
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_EQ(fonts[0].encoding, "WinAnsi");
    EXPECT_EQ(fonts[0].emb, "no") << "a standard font is left to the viewer";
}

// The measured width of 8-bit text is the width a reader lays it out with, whatever the charset.
TEST_F(PdfText, EightBitTextMeasuresAsWideAsItIsDrawn) {
    struct Case {
        const char *face;
        int charset;
    };
    const Case cases[] = {{"Arial", 0}, {"Times New Roman", 0}, {"Liberation Serif", 238}};
    const QByteArray text = platform::ToSystemCodePage("Zażółć");
    TPdfDocument doc;
    StartDocument(doc, dir + "eightbit-widths.pdf", 400, 300);
    TPdfPage *page = doc.CurrentPage();
    std::vector<double> measured;
    for (size_t i = 0; i < std::size(cases); ++i) {
        page->SetFont(cases[i].face, {}, 40, cases[i].charset, false);
        measured.push_back(double(page->TextWidth(text)));
        page->OutText(10, 20 + 80 * float(i), 0, text);
    }
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QString html = testsupport::TestDir() + "eightbit-widths.html";
    ASSERT_EQ(testsupport::RunTool("pdftotext", {"-bbox", doc.FileName, html}).exitCode, 0);
    const QString boxes = QString::fromUtf8(ReadFile(html));
    auto words = QRegularExpression(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)")re")
                     .globalMatch(boxes);
    std::vector<double> drawn;
    while (words.hasNext()) {
        const auto m = words.next();
        // A box's width is xMax minus xMin, in points like TextWidth.
        drawn.push_back(m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    ASSERT_EQ(drawn.size(), std::size(cases)) << boxes.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(measured[i], drawn[i], 0.05) << cases[i].face << " charset " << cases[i].charset;
}

TEST_F(PdfText, EightBitFontEmbeddedWithoutEmulation) {
    TPdfDocument doc;
    StartDocument(doc, dir + "eightbit-embedded.pdf", 300, 200);
    // With emulation off, Arial gets its own embedded subset instead of the unembedded Helvetica
    // EightBitTextLines expects.
    doc.SetStandardFontEmulation(false);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 14, 0, false);
    page->OutText(10, 20, 0, "Hello, world");
    page->SetFont("Liberation Serif", {fsItalic}, 14, 238, false);
    page->OutText(10, 60, 0, platform::ToSystemCodePage("Zażółć"));
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto fonts = PdfFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 2u);
    for (const FontRow &f : fonts) {
        EXPECT_EQ(f.type, "TrueType");
        EXPECT_EQ(f.emb, "yes");
        EXPECT_EQ(f.sub, "yes");
    }
    EXPECT_EQ(PageTexts(doc.FileName).value(0).split('\n').value(0).trimmed(), QString("Hello, world"));
    // The widths follow the glyphs the code page gives the bytes: 0xBF is "ż" in windows-1250, not "¿".
    const QString pdf = QString::fromLatin1(ReadFile(doc.FileName)).replace("\r\n", "");
    // The range 32 to 243 selects one font's dictionary; its 243 - 32 + 1 = 212 widths put code c
    // at index c - 32, so 0xBF is index 159.
    auto m = QRegularExpression("/FirstChar 32 \\n/LastChar 243 .*?/Widths \\[ ([0-9 ]+) \\]",
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(pdf);
    ASSERT_TRUE(m.hasMatch());
    const QStringList widths = m.captured(1).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(widths.size(), 243 - 32 + 1);
    auto serif = platform::FontService::Get().Resolve("Liberation Serif", false, true);
    // Widths are compared in units of 1000 per em, the scale GetCharAbcWidth is asked for.
    EXPECT_EQ(widths[0xBF - 32].toInt(), serif->GetCharAbcWidth(U'ż', 1000).Total());
    EXPECT_NE(widths[0xBF - 32].toInt(), serif->GetCharAbcWidth(U'¿', 1000).Total());
    EXPECT_EQ(widths[0xB3 - 32].toInt(), serif->GetCharAbcWidth(U'ł', 1000).Total());
    EXPECT_EQ(widths['a' - 32].toInt(), serif->GetCharAbcWidth(U'a', 1000).Total());
    // "b" is not in the drawn text, so its slot holds 0.
    EXPECT_EQ(widths['b' - 32].toInt(), 0) << "unused codes";
}

TEST_F(PdfText, UnderlineAndStrikeOutBands) {
    TPdfDocument doc;
    StartDocument(doc, dir + "bands.pdf", 400, 200);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {fsUnderline, fsStrikeOut}, 20, 0, false);
    const qsizetype from = page->ContentLines().size();
    page->UnicodeTextOutStr(10, 20, 0, kPolish);
    const auto lines = linesAfter(page, from);
    // Five lines for the text and five for each band, which is drawn as a path ending in f.
    ASSERT_EQ(lines.size(), 5 + 5 + 5);
    const double w = double(page->Text().UnicodeTextWidth(reinterpret_cast<const char16_t *>(kPolish.utf16()),
                                                          int(kPolish.size())));
    // h is the ascent, 18.1: the underline y is 200 - (20 + 2 + 18.1) = 159.9 and the strike-out y
    // is 200 - (20 - 18.1 / 3 + 18.1), about 167.93.
    const double h = 905 * 20 / 1000.0;
    // Underline: 2 below the baseline, 0.07 x size thick; strike-out h/3 above it, 0.02 x size.
    EXPECT_EQ(lines[5], "10 " + _FloatToStrR(200 - (20 + 2 + h)) + " m");
    EXPECT_EQ(lines[6], _FloatToStrR(10 + w) + " " + _FloatToStrR(200 - (20 + 2 + h)) + " l");
    EXPECT_EQ(lines[9], "f");
    EXPECT_EQ(lines[10], "10 " + _FloatToStrR(200 - (20 - h / 3 + h)) + " m");
    EXPECT_EQ(lines[14], "f");
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(PageTexts(doc.FileName).value(0), kPolish);
}

// --- fonts across pages and the written objects ------------------------------------------------------

TEST_F(PdfText, ResourceNamesAndFontObjectsPerPage) {
    TPdfDocument doc;
    StartDocument(doc, dir + "names.pdf", 300, 300);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, "ab");
    page->SetFont("Times New Roman", {}, 10, 0, false);
    page->UnicodeTextOutStr(10, 30, 0, "cd");
    page->SetFont("Arial", {}, 14, 0, false);
    page->UnicodeTextOutStr(10, 50, 0, "ef");
    const auto &lines = page->ContentLines();
    EXPECT_EQ(countOf(lines, "/F0 10 Tf"), 1);
    EXPECT_EQ(countOf(lines, "/F1 10 Tf"), 1);
    EXPECT_EQ(countOf(lines, "/F0 14 Tf"), 1) << "switching back keeps the resource name";
    page = AddUserPage(doc, 300, 300);
    page->SetFont("Arial", {}, 10, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, "a");
    EXPECT_EQ(countOf(page->ContentLines(), "/F2 10 Tf"), 1) << "names given in the document are skipped";
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    // Arial and Times on page one plus Arial on page two make three fonts, since the two Arial
    // sizes on page one share one font.
    EXPECT_EQ(PdfFonts(doc.FileName).size(), 3u) << "one font object set per font and page";
    // The first ToUnicode map belongs to page one's Arial, which drew both "ab" and "ef".
    const QByteArray map = ReferencedStream(doc.FileName, "/ToUnicode", 0);
    EXPECT_TRUE(map.contains("<0061>") && map.contains("<0065>") && map.contains("<0066>"))
        << "one font holds every character drawn in it on the page";
    EXPECT_EQ(PageTexts(doc.FileName).value(0).split('\n', Qt::SkipEmptyParts),
              (QStringList{"ab", "cd", "ef"}));
}

TEST_F(PdfText, StoredUnicodeFontObjects) {
    TPdfDocument doc;
    StartDocument(doc, dir + "objects.pdf", 600, 300);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {fsBold, fsItalic}, 10, 0, false);
    QString many;
    // 94 ASCII characters from "!" to "~" plus 128 from U+0100 to U+017F: 222 distinct characters.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        many += QChar(c);
    for (char16_t c = 0x100; c < 0x180; ++c)
        many += QChar(c);
    page->UnicodeTextOutStr(10, 10, 0, many);
    page->UnicodeTextOutStr(10, 50, 0, many.left(20)); // drawn twice, counted once
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QByteArray pdf = ReadFile(doc.FileName);
    EXPECT_TRUE(pdf.contains("/Subtype /Type0"));
    EXPECT_TRUE(pdf.contains("/Subtype /CIDFontType2"));
    // The font and its descendant are named after the embedded face, which carries its own style.
    const QString face =
        QString::fromLatin1(EmbeddedFaceName(*platform::FontService::Get().Resolve("Arial", true, true)));
    EXPECT_EQ(QRegularExpression("/BaseFont /[A-Z]{6}\\+" + QRegularExpression::escape(face) + " ")
                  .globalMatch(pdf)
                  .hasNext(),
              true);
    // Two /BaseFont keys, one for the Type0 font and one for its CIDFontType2 descendant.
    EXPECT_EQ(pdf.count("/BaseFont /"), 2);
    EXPECT_EQ(pdf.count(("+" + face + " ").toLatin1()), 3) << "font, descendant and descriptor";
    EXPECT_TRUE(pdf.contains("/ItalicAngle -12 ")) << "degrees";
    EXPECT_TRUE(pdf.contains("/CIDSystemInfo << /Registry (Adobe)/Ordering (Identity)/Supplement 0 >>"));

    const QString map = QString::fromLatin1(ReferencedStream(doc.FileName, "/ToUnicode"));
    EXPECT_TRUE(map.contains("1 begincodespacerange <0000> <FFFF> endcodespacerange"));
    int total = 0;
    // Entries come in bfchar blocks of at most 100, so 222 characters need at least three blocks;
    // their sum must equal the distinct count, so repeated characters are not mapped twice.
    QRegularExpression block("(\\d+) beginbfchar");
    for (auto it = block.globalMatch(map); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        EXPECT_LE(n, 100);
        total += n;
    }
    EXPECT_EQ(total, int(many.size()));
    // Exactly one code maps to U+0041, although A was drawn twice.
    EXPECT_EQ(map.count(QRegularExpression("<[0-9A-F]{4}> <0041>")), 1);
}

TEST_F(PdfText, BlankOnlyTextEmbedsTheExclamationMark) {
    TPdfDocument doc;
    StartDocument(doc, dir + "blank.pdf", 200, 100);
    doc.CurrentPage()->SetFont("Arial", {}, 10, 0, false);
    doc.CurrentPage()->UnicodeTextOutStr(10, 10, 0, "   ");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    // Text of blanks alone still gets a font program, and the "!" glyph's bytes must be found
    // inside it.
    const QByteArray program = ReferencedStream(doc.FileName, "/FontFile2");
    auto face = pdf::TTrueTypeFace::Load(*platform::FontFace::OpenFile(kLiberationSans));
    const QByteArray bang = face->GlyphData(face->GlyphOfChar('!'));
    ASSERT_FALSE(bang.isEmpty());
    EXPECT_TRUE(program.contains(bang));
}

TEST_F(PdfText, NotEmbeddedUnicodeFontStaysType0) {
    TPdfDocument doc;
    // Helvetica named as not embedded leaves the Arial font unembedded under that name, yet still
    // a CID font with a Unicode map, so the text extracts.
    doc.SetNEmbeddedFont({"Helvetica"});
    StartDocument(doc, dir + "notembedded.pdf", 600, 100);
    doc.CurrentPage()->SetFont("Arial", {}, 20, 0, false);
    doc.CurrentPage()->UnicodeTextOutStr(10, 10, 0, kPolish);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto fonts = PdfFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name, "Helvetica");
    EXPECT_EQ(fonts[0].type, "CID TrueType");
    EXPECT_EQ(fonts[0].emb, "no");
    EXPECT_EQ(fonts[0].uni, "yes");
    EXPECT_EQ(PageTexts(doc.FileName).value(0), kPolish);
}

TEST_F(PdfText, MissingFacesAreNamedAfterTheFaceThatStandsIn) {
    TPdfDocument doc;
    StartDocument(doc, dir + "fallback.pdf", 600, 100);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Tahoma", {fsItalic}, 12, 0, false);
    // The test expects Tahoma to be missing, with DejaVu Sans standing in and charset 1 recorded.
    EXPECT_EQ(page->Text().CurrentFont().FaceName, QString("DejaVu Sans"));
    EXPECT_EQ(page->Text().CurrentFont().Charset, 1);
    EXPECT_EQ(page->Text().CurrentFont().BaseFontName, QByteArray("DejaVu Sans-Italic"));
    page->SetFont("Arial", {fsBold}, 10, 0, false);
    // Arial bold keeps the standard Helvetica-Bold base name while its face name stays Arial.
    EXPECT_EQ(page->Text().CurrentFont().BaseFontName, QByteArray("Helvetica-Bold"));
    EXPECT_EQ(page->Text().CurrentFont().FaceName, QString("Arial"));
    page->SetFont("Tahoma", {fsItalic}, 12, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, kPolish);
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(PageTexts(doc.FileName).value(0), kPolish);
}

TEST_F(PdfText, EachFontFileIsParsedOncePerDocument) {
    TPdfDocument doc;
    StartDocument(doc, dir + "once.pdf", 300, 100);
    for (int i = 0; i < 5; ++i) {
        TPdfPage *page = i == 0 ? doc.CurrentPage() : AddUserPage(doc, 300, 100);
        page->SetFont("Arial", {}, 10 + i, 0, false);
        page->UnicodeTextOutStr(10, 10, 0, kPolish);
        // Helvetica with underline is asked for on each page next to Arial at a changing size.
        page->SetFont("Helvetica", {fsUnderline}, 10, 0, false);
        page->UnicodeTextOutStr(10, 40, 0, kPolish);
    }
    doc.EndDoc();
    ASSERT_TRUE(doc.FontFaces);
    // Ten SetFont calls over five pages parse the single face file only once through the
    // document's cache.
    EXPECT_EQ(doc.FontFaces->ParsedCount(), 1);
    // Arial and Helvetica draw the same face: one font object for both on each page.
    EXPECT_EQ(PdfFonts(doc.FileName).size(), 5u);
}

TEST_F(PdfText, FaceWithoutGlyfIsRefusedBeforeTheFileIsWritten) {
    const QString cff = testfonts::Files() + "VellumoCffSans.otf";
    for (bool unicode : {true, false}) {
        TPdfDocument doc;
        StartDocument(doc, dir + "refused.pdf", 300, 100);
        doc.FontFaces = std::make_shared<TFontFaceCache>();
        doc.FontFaces->SetPlatformFace("DejaVu Sans", {}, platform::FontFace::OpenFile(cff));
        TPdfPage *page = doc.CurrentPage();
        page->SetFont("No Such Face", {}, 10, 0, false);
        // The error may come from the output call or from EndDoc; either way no file may be left
        // on disk.
        try {
            if (unicode)
                page->UnicodeTextOutStr(10, 10, 0, "abc");
            else
                page->OutText(10, 10, 0, "abc");
            doc.EndDoc();
            ADD_FAILURE() << "a face without glyf was embedded";
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), QString("Cannot load GLYPH table"));
        }
        EXPECT_FALSE(QFile::exists(doc.FileName));
    }
}

TEST_F(PdfText, VerticalFontDrawsOneCharacterPerStep) {
    TPdfDocument doc;
    StartDocument(doc, dir + "vertical.pdf", 200, 400);
    TPdfPage *page = doc.CurrentPage();
    page->SetFont("Arial", {}, 10, 0, true);
    const qsizetype from = page->ContentLines().size();
    page->UnicodeTextOutStr(50, 100, 0, QString::fromUtf8("Ał\u30FC"));
    const auto lines = linesAfter(page, from);
    // One text object per character, each one line height lower, half a "W" right of X.
    ASSERT_EQ(countOf(lines, "BT"), 3);
    const long double w = page->TextWidth("W");
    // Each Tm has y = 400 - (100 - h + k × h) - h, i.e. 300, 290.95 and 281.9 for k = 0, 1 and 2,
    // and x = 50 plus half the width of W.
    const double x = 50 + double(w) / 2;
    const double h = 9.05;
    for (int k = 0; k < 3; ++k) {
        const QByteArray tm =
            "1 0 0 1 " + _CutFloat(float(x)) + " " + _CutFloat(float(400 - (100 - h + k * h) - h)) + " Tm";
        EXPECT_EQ(countOf(lines, tm), 1) << tm.constData();
    }
    EXPECT_EQ(countOf(lines, "<" + hexGlyphs("|") + "> Tj"), 1) << "the long vowel mark is drawn as a bar";
    doc.EndDoc();
    EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
    const auto fonts = PdfFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].encoding, "Identity-V");
}

TEST_F(PdfText, ProtectedDocumentKeepsItsText) {
    // Each key type writes its own file, so each one is checked on its own.
    for (TPdfKeyType key : {k40, k128, aes128}) {
        TPdfDocument doc;
        doc.ActivateProtection = true;
        doc.SetCryptKeyType(key);
        doc.OwnerPassword = "bardzotajne"; // no user password, so the checkers can open it
        doc.ProtectOptions = {prPrint, prExtractContent};
        StartDocument(doc, dir + QString("protected-%1.pdf").arg(int(key)), 700, 100);
        doc.CurrentPage()->SetFont("Arial", {fsBold}, 20, 0, false);
        doc.CurrentPage()->UnicodeTextOutStr(10, 10, 0, kPolish);
        doc.EndDoc();
        // The checkers open the encrypted file without any password, since only an owner password
        // is set.
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(PageTexts(doc.FileName).value(0), kPolish);
        const auto rows = PdfFonts(doc.FileName);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].type, "CID TrueType");
        EXPECT_EQ(rows[0].emb, "yes");
        EXPECT_EQ(rows[0].uni, "yes");
    }
}
