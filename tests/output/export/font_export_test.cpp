// Albums whose titles and descriptions are set in fixed-pitch faces, or in a face that lacks most Polish
// letters: every line stays on its page and reads back exactly.
#include "ExportTestSupport.h"
#include "tests/platform/fonts/TestFonts.h"

using exporttest::Bboxes;
using exporttest::Word;

namespace {

class FontExport : public outputtest::OutputFixture {
protected:
    composer::AlbumPageComposer composer;
    exporttest::RecordingProgress progress;
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_F(FontExport, EveryLineStaysInsideThePage) {
    testfonts::Folder();
    const QString longDescription =
        QStringLiteral("Światła miasta odbijają się w kałużach, a nocne tramwaje suną przez Piotrkowską "
                       "aż do Manufaktury, gdzie pod ceglanymi murami dawnej fabryki gra uliczny kwartet. "
                       "Nad ranem miasto cichnie, a pierwsze promienie słońca złocą fasady kamienic. "
                       "Po południu na deptaku znów gęstnieje tłum spacerowiczów, rowerzystów i "
                       "turystów z przewodnikami w dłoniach.");
    // A face whose U+0000 maps to a glyph without advance, and the generic family.
    for (const char *family : {"Vellumo Mono Null", "Monospace"}) {
        SCOPED_TRACE(family);
        auto r = exporttest::ThreePhotoAlbum(dir);
        r.FileName = QString(family).remove(' ');
        r.Style.title.fontName = family;
        r.Style.title.fontSize = 20;
        r.Style.description.fontName = family;
        r.PhotoDescriptions[0] = longDescription;
        const QString pdf = exporttest::WriteAlbum(composer, progress, *ui, r);
        ASSERT_FALSE(pdf.isEmpty());

        const auto pages = Bboxes(pdf);
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_GE(exporttest::ExpectWordsWithin(pages, 0.0, 0.0), 40);
        // The long description is wrapped: its words lie on several lines of the first photo's page.
        std::set<int> lines;
        for (const Word &w : pages[1].words)
            if (longDescription.contains(w.text))
                lines.insert(static_cast<int>(w.yMin));
        EXPECT_GE(lines.size(), 3u);
        EXPECT_TRUE(testsupport::PdfText(pdf).simplified().contains(longDescription));
    }
}

TEST_F(FontExport, LettersTheTitleFaceLacksAreDrawnMeasuredAndExtracted) {
    testfonts::Folder();
    // Vellumo Latin has ASCII and o-acute only: every other Polish letter comes from another face,
    // which draws them wider than the plain letters the layout used to measure.
    const QString title = QStringLiteral("Gęśń ąęńś ŚĘĄŃ łąkę");
    const QString description =
        QStringLiteral("Gęsi nęcą ją ęą śń ąę ńś ęń ąś ęę ńń ąą śś ęą ńę śą ąń ęś ńą śę ąę ńś ęń ąś ęę ńń ąą "
                       "śś ęą ńę śą ąń ęś ńą śę ąę ńś ęń ąś ęę ńń ąą śś ęą ńę śą ąń ęś ńą śę ąę ńś ęń ąś "
                       "ęę ńń ąą śś ęą ńę śą ąń ęś ńą śę ąę ńś ęń ąś łąką żółć źdźbło.");
    auto r = exporttest::ThreePhotoAlbum(dir);
    r.FileName = QStringLiteral("latin");
    r.Style.title.fontName = QStringLiteral("Vellumo Latin");
    r.Style.title.fontSize = 20;
    r.Style.description.fontName = QStringLiteral("Vellumo Latin");
    r.PhotoTitles[0] = title;
    r.PhotoDescriptions[0] = description;
    const QString pdf = exporttest::WriteAlbum(composer, progress, *ui, r);
    ASSERT_FALSE(pdf.isEmpty());

    const QString text = testsupport::PdfText(pdf).simplified();
    for (const QString &expected : {r.AlbumName, title, description})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    const auto pages = Bboxes(pdf);
    ASSERT_EQ(pages.size(), 4u);
    exporttest::ExpectWordsWithin(pages, 0.0, 0.0);
    // Every letter has ink.
    for (const char *page : {"1", "2", "3", "4"}) {
        const testsupport::ToolResult ink = testsupport::RunTool(
            "/usr/bin/python3",
            {QStringLiteral(VELLUMO_SOURCE_DIR) + "/tests/pdf/fonts/check_pdf_fonts.py", "ink", pdf, page});
        EXPECT_EQ(ink.exitCode, 0) << "page " << page << ": " << ink.out.toStdString() << ink.err.toStdString();
    }
}
