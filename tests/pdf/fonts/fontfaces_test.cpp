// Text in faces made for these tests, as the checker tools see the written file: fixed-pitch widths,
// characters the chosen face lacks, characters past the BMP, families without TrueType outlines and
// embedded programs that strict font parsers load.
#include "TestSupport.h"
#include "tests/platform/fonts/TestFonts.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/fonts/PdfFontStore.h"
#include "pdf/page/PdfPageText.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Ui.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontService.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pdf;

namespace {

const QString kPolish = QString::fromUtf8("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");

struct FontFaces : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    void SetUp() override { testfonts::Folder(); }

    TPdfPage *start(TPdfDocument &doc, const QString &name, float width, float height) {
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        TPdfPage *page = doc.CurrentPage();
        page->SetPageSize(psUserDefined);
        page->SetOrientation(vpoPortrait);
        page->SetPageWidth(width);
        page->SetPageHeight(height);
        return page;
    }
};

// Runs check_pdf_fonts.py; its output, with a failure message when it found faults.
QString check(const char *mode, const QString &pdf) {
    const testsupport::ToolResult r = testsupport::RunTool(
        "/usr/bin/python3", {QStringLiteral(VELLUMO_TEST_DATA) + "/check_pdf_fonts.py", mode, pdf});
    EXPECT_EQ(r.exitCode, 0) << mode << "\n" << r.out.toStdString() << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

// Each character of page 1 with the name of the font that draws it (subset tag dropped).
std::vector<std::pair<QString, QString>> charFonts(const QString &pdf) {
    std::vector<std::pair<QString, QString>> out;
    for (const QString &line : check("fonts", pdf).split('\n')) {
        const qsizetype blank = line.indexOf(' ', 1);
        if (blank > 0)
            out.emplace_back(line.left(blank), line.mid(blank + 1).section('+', -1));
    }
    return out;
}

// The content of the file with every stream decompressed.
QByteArray uncompressed(const QString &pdf) {
    const QString out = pdf + ".qdf";
    const testsupport::ToolResult qpdf = testsupport::RunTool("qpdf", {"--qdf", "--object-streams=disable", pdf, out});
    EXPECT_EQ(qpdf.exitCode, 0) << "qpdf --qdf " << pdf.toStdString() << "\n" << qpdf.err.toStdString();
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The non-empty lines pdftotext finds.
QStringList pageLines(const QString &pdf) {
    return testsupport::PdfText(pdf).remove(QChar('\f')).split('\n', Qt::SkipEmptyParts);
}

bool mapsGlyphZero(const QByteArray &qdf) {
    return QRegularExpression("(^|\n)<0000> <").match(QString::fromLatin1(qdf)).hasMatch();
}

// The extent of the words pdftotext finds on page 1 with their top above `maxTop`.
std::pair<double, double> lineExtent(const QString &pdf, double maxTop) {
    const testsupport::ToolResult bbox =
        testsupport::RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpression wordRe(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)")re");
    double xMin = 1e9, xMax = 0;
    for (auto it = wordRe.globalMatch(QString::fromUtf8(bbox.out)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2).toDouble() > maxTop)
            continue;
        xMin = std::min(xMin, m.captured(1).toDouble());
        xMax = std::max(xMax, m.captured(3).toDouble());
    }
    return {xMin, xMax};
}

} // namespace

TEST_F(FontFaces, FixedPitchWidthsAgreeWhateverUPlus0000MapsTo) {
    const QString text = QString::fromUtf8("Zażółć gęślą jaźń");
    const QByteArray bytes = platform::ToSystemCodePage(text);
    for (const char *family : {"Vellumo Mono Unmapped", "Vellumo Mono Notdef", "Vellumo Mono Null"}) {
        SCOPED_TRACE(family);
        TPdfDocument doc;
        TPdfPage *page = start(doc, QString(family).remove(' ') + ".pdf", 400, 100);
        // The bytes in the font's own code page, whose letters the face has.
        page->SetFont(family, {}, 10, 238, false);
        ASSERT_EQ(page->Text().CurrentFont().FaceName, QString(family));
        const long double expected = text.size() * 6.0L; // 600 units at 10 points
        EXPECT_NEAR(static_cast<double>(page->TextWidth(bytes)), static_cast<double>(expected), 1e-3);
        const auto *u = reinterpret_cast<const char16_t *>(text.utf16());
        EXPECT_NEAR(static_cast<double>(page->Text().UnicodeTextWidth(u, static_cast<int>(text.size()))),
                    static_cast<double>(expected), 1e-3);
        page->OutText(10, 10, 0, bytes);
        page->UnicodeTextOutStr(10, 50, 0, text);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        // The 8-bit line is written in the ANSI code page; the Unicode line reads back exactly.
        EXPECT_EQ(pageLines(doc.FileName).value(1), text);
        // The 8-bit font's widths: 600 for every code drawn, 0 for the codes between.
        const QByteArray qdf = uncompressed(doc.FileName);
        const QRegularExpression widthsRe(R"(/Widths\s*\[([^\]]*)\])");
        const auto m = widthsRe.match(QString::fromLatin1(qdf));
        ASSERT_TRUE(m.hasMatch());
        int drawn = 0;
        for (const QString &w : m.captured(1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(w == "600" || w == "0") << w.toStdString();
            drawn += w == "600";
        }
        EXPECT_GE(drawn, 13) << "the distinct bytes of the text";
    }
}

TEST_F(FontFaces, LettersTheFaceLacksComeFromAFaceThatHasThem) {
    TPdfDocument doc;
    TPdfPage *page = start(doc, "latin.pdf", 600, 120);
    page->SetFont("Vellumo Latin", {}, 24, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, kPolish);
    const auto *u = reinterpret_cast<const char16_t *>(kPolish.utf16());
    const long double width = page->Text().UnicodeTextWidth(u, static_cast<int>(kPolish.size()));
    page->SetFont("Vellumo Latin", {fsBold, fsItalic}, 24, 0, false);
    page->UnicodeTextOutStr(10, 60, 0, kPolish);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(pageLines(doc.FileName), QStringList({kPolish, kPolish}));
    EXPECT_EQ(check("ink", doc.FileName), "OK 46") << "every letter is drawn";
    EXPECT_TRUE(check("programs", doc.FileName).startsWith("OK "));

    // The chosen face draws every character it has, and only those.
    const auto fonts = charFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 2u * kPolish.size());
    for (const auto &[ch, font] : fonts) {
        const bool own = ch.at(0).unicode() < 0x80 || ch == "ó" || ch == "Ó";
        if (ch == " ")
            continue;
        EXPECT_EQ(font.startsWith("VellumoLatin") || font.startsWith("Vellumo#20Latin") ||
                      font.startsWith("Vellumo Latin"),
                  own)
            << ch.toStdString() << " in " << font.toStdString();
    }
    // The missing glyph is never mapped to a character.
    const QByteArray qdf = uncompressed(doc.FileName);
    EXPECT_FALSE(mapsGlyphZero(qdf));

    // Measured as drawn: the first line's extent in the file is the measured width.
    const auto [xMin, xMax] = lineExtent(doc.FileName, 40);
    EXPECT_NEAR(xMax - xMin, static_cast<double>(width), 0.5);
}

TEST_F(FontFaces, EightBitTextTakesLettersTheFaceLacksFromAFaceThatHasThem) {
    // 8-bit text in the font's own code page (windows-1250), plain and underlined.
    const QByteArray bytes = platform::ToSystemCodePage(kPolish);
    for (const TFontStyles styles : {TFontStyles{}, TFontStyles{fsUnderline}}) {
        TPdfDocument doc;
        TPdfPage *page = start(doc, "latin8.pdf", 600, 60);
        page->SetFont("Vellumo Latin", styles, 24, 238, false);
        const long double width = page->TextWidth(bytes);
        page->OutText(10, 10, 0, bytes);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageLines(doc.FileName), QStringList(kPolish));
        EXPECT_EQ(check("ink", doc.FileName), "OK 23") << "every letter is drawn";
        EXPECT_TRUE(check("programs", doc.FileName).startsWith("OK "));
        for (const auto &[ch, font] : charFonts(doc.FileName)) {
            const bool own = ch.at(0).unicode() < 0x80 || ch == "ó" || ch == "Ó";
            if (ch != " ")
                EXPECT_EQ(font.contains("Vellumo"), own) << ch.toStdString() << " in " << font.toStdString();
        }
        EXPECT_FALSE(mapsGlyphZero(uncompressed(doc.FileName)));
        const auto [xMin, xMax] = lineExtent(doc.FileName, 1e9);
        EXPECT_NEAR(xMax - xMin, static_cast<double>(width), 0.5) << "measured as drawn";
    }
}

TEST_F(FontFaces, VerticalTextKeepsPairsWholeAndTakesLettersTheFaceLacks) {
    // Lone characters, a pair the chosen face lacks, letters from a stand-in face.
    const QString text = QString::fromUtf8("Aż\U00010348óŁ");
    TPdfDocument doc;
    TPdfPage *page = start(doc, "vertical.pdf", 100, 300);
    page->SetFont("Vellumo Latin", {}, 24, 0, true);
    page->UnicodeTextOutStr(40, 20, 0, text);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(check("ink", doc.FileName), "OK 5") << "every letter is drawn";
    EXPECT_TRUE(check("programs", doc.FileName).startsWith("OK "));
    const auto fonts = charFonts(doc.FileName);
    ASSERT_EQ(fonts.size(), 5u) << "one character a line";
    const QStringList expected = {"A", "ż", "\U00010348", "ó", "Ł"};
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].first, expected[int(i)]);
        const bool own = i == 0 || i == 3;
        EXPECT_EQ(fonts[i].second.contains("Vellumo#20Latin") || fonts[i].second.contains("VellumoLatin") ||
                      fonts[i].second.contains("Vellumo Latin"),
                  own)
            << fonts[i].first.toStdString() << " in " << fonts[i].second.toStdString();
    }
    const QByteArray qdf = uncompressed(doc.FileName);
    EXPECT_TRUE(qdf.contains("<D800DF48>")) << "the pair is one destination";
    EXPECT_FALSE(mapsGlyphZero(qdf));
    // Every font of the page is written top to bottom.
    EXPECT_EQ(qdf.count("/Identity-V"), qdf.count("/Type0"));
}

TEST_F(FontFaces, MeasuringAloneWritesNoStandInFont) {
    TPdfDocument doc;
    TPdfPage *page = start(doc, "measured.pdf", 300, 60);
    page->SetFont("Vellumo Latin", {}, 20, 0, false);
    const auto *u = reinterpret_cast<const char16_t *>(kPolish.utf16());
    EXPECT_GT(page->Text().UnicodeTextWidth(u, static_cast<int>(kPolish.size())), 0);
    page->UnicodeTextOutStr(10, 10, 0, "Zolw");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    const QStringList fonts =
        QString::fromUtf8(testsupport::RunTool("pdffonts", {doc.FileName}).out).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(fonts.size(), 3) << fonts.join('\n').toStdString(); // the header, the dashes, one font
}

TEST_F(FontFaces, CharactersPastTheBmpAreOneCharacter) {
    const QString text = QString::fromUtf8("A\U0001F600B\U00010348C");
    ASSERT_EQ(text.size(), 7);
    for (const char *family : {"Vellumo Astral", "Vellumo Latin"}) {
        SCOPED_TRACE(family);
        TPdfDocument doc;
        TPdfPage *page = start(doc, QString(family).remove(' ') + ".pdf", 300, 60);
        page->SetFont(family, {}, 20, 0, false);
        const auto *u = reinterpret_cast<const char16_t *>(text.utf16());
        const long double width = page->Text().UnicodeTextWidth(u, static_cast<int>(text.size()));
        if (QByteArray(family) == "Vellumo Astral") // A, B and C are 400 + (code % 5) * 60 wide
            EXPECT_NEAR(static_cast<double>(width), 20 * (0.40 + 0.9 + 0.46 + 0.7 + 0.52), 1e-3);
        page->UnicodeTextOutStr(10, 10, 0, text);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageLines(doc.FileName), QStringList(text));
        EXPECT_EQ(check("ink", doc.FileName), "OK 5");
        EXPECT_TRUE(check("programs", doc.FileName).startsWith("OK "));
        const QByteArray qdf = uncompressed(doc.FileName);
        EXPECT_TRUE(qdf.contains("<D83DDE00>")) << "the pair is one destination";
        EXPECT_FALSE(mapsGlyphZero(qdf));
    }
}

TEST_F(FontFaces, FamiliesWithoutTrueTypeOutlinesAreNamedAfterTheirStandIn) {
    struct Case {
        const char *family;
        TFontStyles styles;
    };
    const Case cases[] = {
        {"Vellumo Cff Serif", {fsBold, fsItalic}},
        {"Vellumo Cff Mono", {}},
        {"Vellumo Cjk Sans", {}},
        {"Vellumo Type One Mono", {}},
        {"Serif", {}},
        {"Sans Serif", {fsItalic}},
        {"Monospace", {fsBold}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        TPdfDocument doc;
        TPdfPage *page = start(doc, "standin.pdf", 600, 60);
        page->SetFont(c.family, c.styles, 20, 0, false);
        const QString standIn =
            platform::FontService::Get().Locate(c.family, c.styles.Has(fsBold), c.styles.Has(fsItalic)).Family;
        EXPECT_EQ(page->Text().CurrentFont().FaceName, standIn);
        const bool bold = c.styles.Has(fsBold), italic = c.styles.Has(fsItalic);
        page->UnicodeTextOutStr(10, 10, 0, kPolish);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageLines(doc.FileName), QStringList(kPolish));
        const QString fonts = QString::fromUtf8(testsupport::RunTool("pdffonts", {doc.FileName}).out);
        const QByteArray embedded = EmbeddedFaceName(*platform::FontService::Get().Resolve(standIn, bold, italic));
        EXPECT_TRUE(fonts.contains("+" + QString::fromLatin1(embedded) + " ")) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains("Arial Unicode MS"));
    }
}

TEST_F(FontFaces, ShortLocaProgramsLoadInStrictParsers) {
    for (const char *family : {"Vellumo Loca Even", "Vellumo Loca Odd"}) {
        SCOPED_TRACE(family);
        TPdfDocument doc;
        TPdfPage *page = start(doc, "loca.pdf", 300, 80);
        page->SetFont(family, {}, 20, 0, false);
        page->UnicodeTextOutStr(10, 10, 0, "ABCXYZ");
        page->SetFont(family, {fsUnderline}, 20, 238, false);
        page->OutText(10, 40, 0, "BCD");
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(check("programs", doc.FileName).section(' ', 0, 1), "OK 2");
    }
}

namespace {

using platform::FontKind;

// The kind a face's outlines show: one advance for the Latin letters, else serifs.
FontKind kindOfOutlines(const platform::FontFace &face) {
    if (face.IsFixedPitch() || face.LatinLettersShareOneAdvance())
        return FontKind::Mono;
    return face.HasSerifs().value_or(false) ? FontKind::Serif : FontKind::Sans;
}

const char *kindName(FontKind k) {
    return k == FontKind::Serif ? "serif" : k == FontKind::Mono ? "mono" : "sans";
}

} // namespace

TEST_F(FontFaces, EveryFamilyNameGivesAFaceOfItsKindNamedAfterTheFaceEmbedded) {
    struct Case {
        const char *family;
        TFontStyles styles;
        FontKind kind;          // of the face that draws
        bool standIn;           // drawn in another family's face
        const char *embedded;   // the PostScript name expected, when the case fixes it
        const char *text;
    };
    const char *polish = "Zażółć gęślą jaźń";
    const Case cases[] = {
        // Names outside windows-1250, kept through the font service and the writer.
        {"Шрифт Тест", {}, FontKind::Sans, false, "ShriftTest-Regular", "Шрифт Тест: Москва, Łódź"},
        {"测试宋体", {}, FontKind::Sans, false, "VellumoCeShiSongTi", "Beijing 北京 上海"},
        // The foundry Qt's font dialog appends, with TrueType outlines and without; an unknown foundry.
        {"Vellumo Mono Null [VLMO]", {}, FontKind::Mono, false, nullptr, polish},
        {"Vellumo Cff Mono [VLMO]", {}, FontKind::Mono, true, nullptr, polish},
        {"Vellumo Cff Classed Serif [nobody]", {}, FontKind::Serif, true, nullptr, polish},
        // Without TrueType outlines, the kind from each thing the face says.
        {"Vellumo Cff Serif", {}, FontKind::Serif, true, nullptr, polish},        // PANOSE
        {"Vellumo Cff Classed Serif", {}, FontKind::Serif, true, nullptr, polish}, // OS/2 family class
        {"Vellumo Cff Shaped Serif", {}, FontKind::Serif, true, nullptr, polish},  // serifs of its I and l
        {"Vellumo Cff Shaped Sans", {}, FontKind::Sans, true, nullptr, polish},
        {"Nimbus Roman No9 L", {}, FontKind::Serif, true, nullptr, polish},        // fontconfig's generic
        {"Vellumo Cff Mono", {fsBold}, FontKind::Mono, true, nullptr, polish},     // post fixed pitch
        {"Vellumo Cff Dual Mono", {}, FontKind::Mono, true, nullptr, polish},      // one Latin advance
        {"Vellumo Type One Mono", {}, FontKind::Mono, true, nullptr, polish},
        // The metric-compatible aliases.
        {"Arial", {}, FontKind::Sans, true, nullptr, polish},
        {"Helvetica", {fsBold}, FontKind::Sans, true, nullptr, polish},
        {"Times New Roman", {}, FontKind::Serif, true, nullptr, polish},
        {"Courier New", {fsItalic}, FontKind::Mono, true, nullptr, polish},
        {"Tahoma", {}, FontKind::Sans, true, nullptr, polish},
        {"Verdana", {fsBold}, FontKind::Sans, true, nullptr, polish},
    };
    platform::FontService &service = platform::FontService::Get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        // The aliases name installed families; where those are missing there is nothing to name.
        if (!platform::FontService::AliasOf(c.family).isEmpty() && !service.HasTrueTypeFamily(c.family))
            continue;
        const bool bold = c.styles.Has(fsBold), italic = c.styles.Has(fsItalic);
        const platform::FontLocation loc = service.Locate(c.family, bold, italic);
        EXPECT_EQ(loc.Family.compare(platform::SplitFoundry(c.family).Family, Qt::CaseInsensitive) != 0, c.standIn)
            << loc.Family.toStdString();
        auto face = service.Resolve(c.family, bold, italic);
        EXPECT_STREQ(kindName(kindOfOutlines(*face)), kindName(c.kind)) << face->FilePath().toStdString();
        const QString embedded = QString::fromLatin1(EmbeddedFaceName(*face));
        if (c.embedded)
            EXPECT_EQ(embedded, QString(c.embedded));

        TPdfDocument doc;
        TPdfPage *page = start(doc, "names.pdf", 600, 60);
        page->SetFont(c.family, c.styles, 20, 0, false);
        const QString text = QString::fromUtf8(c.text);
        page->UnicodeTextOutStr(10, 10, 0, text);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageLines(doc.FileName), QStringList(text));
        check("programs", doc.FileName);
        // The face drawn is named as itself, never as the family asked for nor as question marks.
        const auto fonts = charFonts(doc.FileName);
        ASSERT_FALSE(fonts.empty());
        // mutool gives at most 31 characters of a name, the subset tag included.
        EXPECT_TRUE(!fonts.front().second.isEmpty() && embedded.startsWith(fonts.front().second))
            << fonts.front().second.toStdString() << " " << embedded.toStdString();
        const QString listed = QString::fromUtf8(testsupport::RunTool("pdffonts", {doc.FileName}).out);
        EXPECT_TRUE(listed.contains("+" + embedded + " ")) << listed.toStdString();
        EXPECT_FALSE(listed.contains('?')) << listed.toStdString();
        if (c.standIn)
            EXPECT_FALSE(listed.contains(platform::SplitFoundry(c.family).Family.remove(' '), Qt::CaseInsensitive))
                << listed.toStdString();
    }
}

TEST_F(FontFaces, LettersFromOtherFacesTakeTheWeightTheFaceDraws) {
    // Vellumo Latin has no bold face: asked for bold it draws regular, and so do the letters it lacks.
    TPdfDocument doc;
    TPdfPage *page = start(doc, "weight.pdf", 600, 60);
    page->SetFont("Vellumo Latin", {fsBold}, 20, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, kPolish);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(pageLines(doc.FileName), QStringList(kPolish));
    const QString own = QString::fromLatin1(
        EmbeddedFaceName(*platform::FontService::Get().Resolve("Vellumo Latin", true, false)));
    int fromOthers = 0;
    for (const auto &[ch, font] : charFonts(doc.FileName)) {
        EXPECT_FALSE(font.contains("Bold", Qt::CaseInsensitive)) << ch.toStdString() << " " << font.toStdString();
        fromOthers += own.startsWith(font) ? 0 : 1;
    }
    EXPECT_GT(fromOthers, 0);
}

TEST_F(FontFaces, ACompositeGlyphAmongItsOwnComponentsIsWrittenEmpty) {
    TPdfDocument doc;
    TPdfPage *page = start(doc, "selfcomposite.pdf", 600, 60);
    page->SetFont("Vellumo Self Composite", {}, 20, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, "xAx");
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    check("programs", doc.FileName);
    EXPECT_EQ(pageLines(doc.FileName), QStringList("xAx"));
}

TEST_F(FontFaces, LettersTheFaceLacksComeFromAnotherFaceOfItsFamilyFirst) {
    // The light face of Vellumo Family lacks the Polish letters; its regular face has them.
    TPdfDocument doc;
    TPdfPage *page = start(doc, "family.pdf", 600, 60);
    page->SetFont("Vellumo Family Light", {}, 20, 0, false);
    page->UnicodeTextOutStr(10, 10, 0, kPolish);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(pageLines(doc.FileName), QStringList(kPolish));
    for (const auto &[ch, font] : charFonts(doc.FileName)) {
        const bool ascii = ch.size() == 1 && ch.at(0).unicode() < 0x80;
        EXPECT_EQ(font, ascii ? "VellumoFamily-Light" : "VellumoFamily-Regular") << ch.toStdString();
    }
}
