// Text in faces made for these tests, as the checker tools see the written file.
#include "TestSupport.h"
#include "tests/platform/fonts/TestFonts.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPageText.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Ui.h"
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

// The content of the file with every stream decompressed.
QByteArray uncompressed(const QString &pdf) {
    const QString out = pdf + ".qdf";
    testsupport::RunTool("qpdf", {"--qdf", "--object-streams=disable", pdf, out});
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The non-empty lines pdftotext finds.
QStringList pageLines(const QString &pdf) {
    return testsupport::PdfText(pdf).remove(QChar('\f')).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(FontFaces, FixedPitchWidthsAgreeWhateverUPlus0000MapsTo) {
    const QString text = QString::fromUtf8("Zażółć gęślą jaźń");
    const QByteArray bytes = platform::ToSystemCodePage(text);
    for (const char *family : {"Vellumo Mono Unmapped", "Vellumo Mono Notdef", "Vellumo Mono Null"}) {
        SCOPED_TRACE(family);
        TPdfDocument doc;
        TPdfPage *page = start(doc, QString(family).remove(' ') + ".pdf", 400, 100);
        page->SetFont(family, {}, 10, 0, false);
        ASSERT_EQ(page->Text().CurrentFont().FaceName, QByteArray(family));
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
        EXPECT_EQ(page->Text().CurrentFont().FaceName, platform::ToSystemCodePage(standIn));
        const bool bold = c.styles.Has(fsBold), italic = c.styles.Has(fsItalic);
        const QString suffix = bold && italic ? "-ItalicBold" : italic ? "-Italic" : bold ? "-Bold" : "";
        page->UnicodeTextOutStr(10, 10, 0, kPolish);
        doc.EndDoc();
        ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
        EXPECT_EQ(pageLines(doc.FileName), QStringList(kPolish));
        const QString fonts = QString::fromUtf8(testsupport::RunTool("pdffonts", {doc.FileName}).out);
        EXPECT_TRUE(fonts.contains("+" + standIn + suffix + " ")) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains("Arial Unicode MS"));
    }
}
