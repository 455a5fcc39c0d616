// Album pages as the composer lays them out, read back from the written PDF with the poppler
// tools: page sizes, photo placement, text positions, and that no text leaves the page.
#include "output/composer/PageComposer.h"
#include "pdf/document/PdfDoc.h"

#include "../OutputTestSupport.h"

#include <QFileInfo>

using namespace composer;
using outputtest::FlatJpeg;

namespace {

// Line heights of the default style, worked out by hand from the font file rather than by the
// code under test. Tahoma stands in as DejaVu Sans (DejaVuSans.ttf: 2048 units per em, usWinAscent
// 1901, usWinDescent 483). At 96 px per inch 14 pt is a 19 px em: 18 + 4 = 22 px of text height,
// 22 × 72 / 96 = 16.5, so 16 points; 12 pt is a 16 px em: 15 + 4 = 19 px, 14.25, so 14 points.
constexpr int kTitleLineHeight = 16;       // the title, 14 pt
constexpr int kDescriptionLineHeight = 14; // the description, 12 pt
constexpr int kTitleBand = kTitleLineHeight + 20;
constexpr int kDescriptionBand = kDescriptionLineHeight + 20;

class ComposerTest : public outputtest::OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        c.MaxPhotoWidth = 900;
        c.MaxPhotoHeight = 600;
        c.Style = PhotoStyle{};
        // The pinned line heights hold for this style.
        ASSERT_EQ(c.Style.title, (PhotoTextStyle{"Tahoma", 14, 0, 14811135, false, false}));
        ASSERT_EQ(c.Style.description, (PhotoTextStyle{"Tahoma", 12, 0, 16514043, false, false}));
    }

    QString photo(int w, int h) {
        return FlatJpeg(dir + QString("p%1x%2.jpg").arg(w).arg(h), w, h, QColor(30, 120, 200));
    }

    // Composes one photo page into a new document and writes it.
    QString photoPage(const QString &name, const QString &photoPath, const QString &title,
                      const QString &description, QList<QByteArray> *content = nullptr,
                      int *result = nullptr) {
        pdf::TPdfDocument doc;
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        const int r = c.ComposeAlbumPage(false, doc, photoPath, false, false, title, description, AuthorNone);
        if (result)
            *result = r;
        if (content)
            *content = doc.CurrentPage()->ContentLines();
        doc.EndDoc();
        return doc.FileName;
    }

    AlbumPageComposer c;
};

bool HasLine(const QList<QByteArray> &lines, const char *line) {
    return lines.contains(QByteArray(line));
}

// The first word pdftotext found with this text, or null.
const outputtest::WordBox *findWord(const std::vector<outputtest::WordBox> &words, const QString &text) {
    for (const auto &w : words)
        if (w.word == text)
            return &w;
    return nullptr;
}

} // namespace

TEST_F(ComposerTest, PhotoPagesTakeTheSizesOfTheWorkedExamples) {
    struct Case {
        const char *name;
        int w, h, position;
        QString title, description;
        QSizeF page;
    };
    const std::vector<Case> cases = {
        {"plain", 900, 600, 2, "", "", {910, 610}},
        {"one-line title", 900, 600, 2, "Tytuł", "", {910, double(kTitleBand + 610)}},
        {"tall photo: description beside, square, then 250 wider", 400, 600, 2, "", "Opis", {650, 610}},
        {"wide photo: description below", 600, 400, 2, "", "Opis", {610, double(kDescriptionBand + 410)}},
        {"always beside", 600, 400, 1, "", "Opis", {850, 410}},
        {"position 1 without description: below", 900, 600, 1, "", "", {910, 610}},
        {"always below", 400, 600, 0, "Tytuł", "Opis", {410, double(kTitleBand + 610 + kDescriptionBand)}},
    };
    for (const Case &k : cases) {
        c.Style.descriptionPosition = k.position;
        const QString pdf = photoPage(QString("%1.pdf").arg(k.name), photo(k.w, k.h), k.title, k.description);
        ASSERT_TRUE(testsupport::QpdfClean(pdf)) << k.name;
        const auto sizes = outputtest::PageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u) << k.name;
        EXPECT_EQ(sizes[0], k.page) << k.name << ": " << sizes[0].width() << " x " << sizes[0].height();
        const auto images = outputtest::ImageList(pdf);
        ASSERT_EQ(images.size(), 1u) << k.name;
        EXPECT_EQ(images[0].enc, "jpeg") << k.name;
        EXPECT_EQ(images[0].width, k.w) << k.name;
    }
}

TEST_F(ComposerTest, PhotoSitsFivePointsInBelowTheTitleBand) {
    QList<QByteArray> lines;
    photoPage("placed.pdf", photo(900, 600), "Tytuł", "", &lines);
    // Bottom-left corner in PDF space: the page is titleBand + 610 high, the photo's top at
    // titleBand + 5, so its bottom is 5 above the page's bottom edge.
    EXPECT_TRUE(HasLine(lines, "1 0 0 1 5 5 cm"));
    EXPECT_TRUE(HasLine(lines, "900 0 0 600 0 0 cm"));
    // The separator along the title band's lower edge, the width half the panel's height.
    const QByteArray y = QByteArray::number(610);
    EXPECT_TRUE(HasLine(lines, "0 " + y + " m")) << "separator at y = " << kTitleBand;
    EXPECT_TRUE(HasLine(lines, "1 w"));
}

TEST_F(ComposerTest, TextStandsWhereTheLayoutPutsIt) {
    c.Style.descriptionPosition = 2;
    // Wide photo: the description below, its top at titleBand + 420.
    const QString below = photoPage("below.pdf", photo(600, 400), "Tytuł", "Opisik");
    const auto belowWords = outputtest::Words(below);
    const auto *description = findWord(belowWords, "Opisik");
    const auto *title = findWord(belowWords, QString::fromUtf8("Tytuł"));
    ASSERT_TRUE(description && title) << "pdftotext finds the title and the description";
    EXPECT_NEAR(description->yMin, kTitleBand + 420, 3);
    EXPECT_NEAR(description->xMin, 10, 2);
    EXPECT_NEAR(title->yMin, 10, 3);
    // Tall photo: the description beside it, in the column from x = 415.
    const QString beside = photoPage("beside.pdf", photo(400, 600), "", "Opisik");
    const auto words = outputtest::Words(beside);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].xMin, 415, 2);
}

TEST_F(ComposerTest, ALongDescriptionBesideThePhotoMakesThePageTaller) {
    c.Style.descriptionPosition = 1;
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QString("słowo%1").arg(i);
    const QString pdf = photoPage("long.pdf", photo(400, 300), "Tytuł", many.join(' '));
    ASSERT_TRUE(testsupport::QpdfClean(pdf));
    const auto sizes = outputtest::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_GT(sizes[0].height(), kTitleBand + 310);
    const auto words = outputtest::Words(pdf);
    ASSERT_EQ(words.size(), 151u); // the title and every word of the description
    for (const auto &w : words) {
        EXPECT_LE(w.yMax, sizes[0].height()) << w.word.toStdString();
        EXPECT_LE(w.xMax, sizes[0].width()) << w.word.toStdString();
    }
    // The photo area's colour reaches the bottom of the taller page.
    const QImage page = outputtest::RenderPage(pdf, 1);
    EXPECT_PIXEL(page, 2, page.height() - 2, outputtest::FromTColor(c.Style.description.background));
}

TEST_F(ComposerTest, TitlePageHoldsNameDescriptionAndTiltedPhotos) {
    c.TitlePagePhotoPaths = {photo(300, 200), QString(), photo(200, 300)};
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString("opis%1").arg(i);
    pdf::TPdfDocument doc;
    doc.FileName = dir + "title.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    EXPECT_EQ(c.ComposeAlbumPage(true, doc, QString(), false, false,
                                 QString::fromUtf8("Wakacje nad Bałtykiem"), QStringLiteral("Krótki opis"),
                                 AuthorNone),
              1);
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(doc.FileName));
    EXPECT_EQ(outputtest::PageSizes(doc.FileName).at(0), QSizeF(700, kTitleBand + 500));
    const auto images = outputtest::ImageList(doc.FileName);
    ASSERT_EQ(images.size(), 2u);    // the empty middle place stays empty
    EXPECT_EQ(images[0].width, 310); // the photo plus 10 each way
    EXPECT_EQ(images[1].height, 310);
    const auto titleWords = outputtest::Words(doc.FileName);
    const auto *description = findWord(titleWords, QString::fromUtf8("Krótki"));
    ASSERT_TRUE(description) << "pdftotext finds the album description";
    EXPECT_NEAR(description->xMin, 310, 2);
    EXPECT_NEAR(description->yMin, kTitleBand + 50, 3);

    // An album description longer than the page makes the title page taller.
    pdf::TPdfDocument tall;
    tall.FileName = dir + "title-long.pdf";
    tall.SetAutoLaunch(false);
    tall.BeginDoc();
    c.ComposeAlbumPage(true, tall, QString(), false, false, "Album", many.join(' '), AuthorNone);
    tall.EndDoc();
    const QSizeF size = outputtest::PageSizes(tall.FileName).at(0);
    EXPECT_GT(size.height(), kTitleBand + 500);
    const auto words = outputtest::Words(tall.FileName);
    EXPECT_EQ(words.size(), 201u);
    for (const auto &w : words)
        EXPECT_LE(w.yMax, size.height()) << w.word.toStdString();
}

TEST_F(ComposerTest, APhotoThatCannotBeRenderedLeavesThePageAlone) {
    QFile broken(dir + "broken.jpg");
    broken.open(QIODevice::WriteOnly);
    broken.write("not a photo");
    broken.close();
    for (const QString &path : {dir + "missing.jpg", dir + "broken.jpg"}) {
        int result = -1;
        QList<QByteArray> lines;
        const QString pdf =
            photoPage(QFileInfo(path).baseName() + ".pdf", path, "Tytuł", "Opis", &lines, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(outputtest::PageSizes(pdf).at(0), QSizeF(595, 842));
        EXPECT_TRUE(outputtest::ImageList(pdf).empty());
    }
}

TEST_F(ComposerTest, SkipRendersButLeavesThePage) {
    pdf::TPdfDocument doc;
    doc.FileName = dir + "skip.pdf";
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    EXPECT_EQ(c.ComposeAlbumPage(false, doc, photo(900, 600), true, false, "T", "D", AuthorNone), 1);
    EXPECT_TRUE(QFileInfo::exists(G().SettingsFolder + "tempfile.jpg"));
    doc.EndDoc();
    EXPECT_EQ(outputtest::PageSizes(doc.FileName).at(0), QSizeF(595, 842));
}
