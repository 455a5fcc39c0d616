// Albums whose titles and descriptions mix Polish, Cyrillic, Greek and ideographs, in the default face
// and in two other families: every word stays inside its page and text box, the text reads back exactly,
// and every embedded font is named after its face.
#include "ExportTestSupport.h"
#include "tests/platform/fonts/TestFonts.h"

#include "platform/fonts/FontService.h"

using exporttest::Bboxes;

namespace {

const QString kScriptTitles[3] = {QStringLiteral("Москва – Αθήνα – 東京"), QStringLiteral("Łódź i Новосибирск"),
                                  QStringLiteral("Θεσσαλονίκη 北京")};
const QString kScriptDescriptions[3] = {
    QStringLiteral("Zażółć gęślą jaźń w Łodzi. Екатеринбург Казань Новосибирск Челябинск Владивосток Щёлково "
                   "Шушенское Ярославль Θεσσαλονίκη Ηράκλειο Αλεξανδρούπολη Ξυλόκαστρο 北京 上海 東京 大阪 広州 "
                   "Gdańsk Kraków Екатеринбург Казань Новосибирск Ψυχή Ωραίο Ζάκυνθος."),
    QStringLiteral("Новосибирск Екатеринбург Казань Θεσσαλονίκη Ηράκλειο 北京 上海 Żółw śpi. Щёлково Шушенское "
                   "Ярославль Αλεξανδρούπολη Ξυλόκαστρο 東京 大阪 Łysica."),
    QStringLiteral("Владивосток Челябинск Ζάκυνθος Ψυχή 広州 上海 Stary port nad Motławą.")};

class ScriptExport : public outputtest::OutputFixture {
protected:
    composer::AlbumPageComposer composer;
    exporttest::RecordingProgress progress;
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_F(ScriptExport, WordsOfEveryScriptStayInsideTheirBoxAndReadBackExactly) {
    testfonts::Folder();
    // The default face (Tahoma, through its stand-in), and two families whose Cyrillic and Greek
    // letters are much wider than the "?" a code page copy would measure them as.
    for (const char *family : {"Tahoma", "Vellumo Scripts", "Vellumo Scripts Serif"}) {
        SCOPED_TRACE(family);
        if (!platform::FontService::Get().HasTrueTypeFamily(family))
            continue; // the default face's metric-compatible stand-in is not installed
        auto r = exporttest::ThreePhotoAlbum(dir);
        r.FileName = QString(family).remove(' ');
        r.Style.title.fontName = family;
        r.Style.title.fontSize = 18;
        r.Style.title.bold = true;
        r.Style.description.fontName = family;
        r.Style.description.fontSize = 14;
        r.AlbumDescription = kScriptDescriptions[2];
        for (int i = 0; i < 3; ++i) {
            r.PhotoTitles[i] = kScriptTitles[i];
            r.PhotoDescriptions[i] = kScriptDescriptions[i];
        }
        const QString pdf = exporttest::WriteAlbum(composer, progress, *ui, r);
        ASSERT_FALSE(pdf.isEmpty());

        const QString text = testsupport::PdfText(pdf).simplified();
        for (const QString &expected : {r.AlbumName, kScriptDescriptions[2], kScriptTitles[0], kScriptTitles[1],
                                        kScriptTitles[2], kScriptDescriptions[0], kScriptDescriptions[1]})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

        // Every text box ends 10 points before the page's right edge, and starts at least 10 points in.
        const auto pages = Bboxes(pdf);
        ASSERT_EQ(pages.size(), 4u);
        // The layout truncates widths to whole points: a point of slack.
        EXPECT_GE(exporttest::ExpectWordsWithin(pages, 10.0, 1.0), 90); // the words of the texts above

        // Every embedded program loads in a strict reader; the fonts are named after their faces.
        const testsupport::ToolResult programs = testsupport::RunTool(
            "/usr/bin/python3",
            {QStringLiteral(VELLUMO_SOURCE_DIR) + "/tests/pdf/fonts/check_pdf_fonts.py", "programs", pdf});
        EXPECT_EQ(programs.exitCode, 0) << programs.out.toStdString() << programs.err.toStdString();
        // A page holds one font object per face drawn, whatever the number of letters from other faces.
        for (int p = 1; p <= 4; ++p) {
            const QString page = QString::number(p);
            const QStringList rows = QString::fromUtf8(
                testsupport::RunTool("pdffonts", {"-f", page, "-l", page, pdf}).out).split('\n', Qt::SkipEmptyParts);
            QStringList faces;
            for (const QString &row : rows.mid(2))
                faces << row.section(' ', 0, 0).section('+', -1);
            EXPECT_EQ(faces.removeDuplicates(), 0) << "page " << p << ": " << rows.join('\n').toStdString();
            EXPECT_LE(faces.size(), 3) << "page " << p << ": " << rows.join('\n').toStdString();
        }
        const QString fonts = QString::fromUtf8(testsupport::RunTool("pdffonts", {pdf}).out);
        EXPECT_FALSE(fonts.contains('?')) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains("Tahoma")) << fonts.toStdString();
    }
}
