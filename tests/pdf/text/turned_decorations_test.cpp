// Underline and strike-out of turned text, seen in the rendered page: turned back upright, the
// underline runs just below the letters and the strike-out across them, each as long as the letters.
#include "TestSupport.h"
#include "TextPdf.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPageText.h"
#include "platform/Ui.h"
#include "platform/metafile/MetafileCanvas.h"

#include <QImage>
#include <QRect>
#include <QTransform>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace pdf;

namespace {

enum class Route { UnicodeText, EightBitText, CanvasText };
enum class Decoration { None, Underline, StrikeOut };

struct TurnCase {
    Route route;
    int angle; // degrees, counter-clockwise
};

// Google Test calls this to print a parameter in failure messages. The route shows as its enum
// number, so EightBitText at 90 prints "1@90".
void PrintTo(const TurnCase &c, std::ostream *os) {
    *os << int(c.route) << "@" << c.angle;
}

// At kDpi the page renders to 400 * 144 / 72 = 800 pixels a side.
constexpr float kPage = 400; // points, square
constexpr int kDpi = 144;
// The font size is in points, so one em renders as 40 * 144 / 72 = 80 pixels.
constexpr float kSize = 40;

// "HHHH" turned about the page's centre, on a page of its own.
void DrawText(TPdfDocument &doc, const TurnCase &c, Decoration decoration) {
    // This draws on whichever page is current, so the caller starts or adds the page first.
    TPdfPage *page = doc.CurrentPage();
    TFontStyles styles;
    if (decoration == Decoration::Underline)
        styles.Include(fsUnderline);
    if (decoration == Decoration::StrikeOut)
        styles.Include(fsStrikeOut);
    switch (c.route) {
    case Route::UnicodeText:
        page->SetFont("Arial", styles, kSize, 0, false);
        page->UnicodeTextOutStr(kPage / 2, kPage / 2, c.angle, QStringLiteral("HHHH"));
        break;
    case Route::EightBitText:
        page->SetFont("Arial", styles, kSize, 0, false);
        page->OutText(kPage / 2, kPage / 2, c.angle, "HHHH");
        break;
    // This route reaches the page through the document's canvas rather than the page's text calls.
    case Route::CanvasText: {
        platform::MetafileCanvas *canvas = doc.GetCanvas();
        canvas->Brush.Style = platform::BrushStyle::Clear;
        canvas->Font.Name = QStringLiteral("Arial");
        canvas->Font.Size = kSize;
        canvas->Font.PixelsPerInch = 96;
        canvas->Font.Underline = decoration == Decoration::Underline;
        canvas->Font.StrikeOut = decoration == Decoration::StrikeOut;
        // Orientation is in tenths of a degree, so 90 becomes 900.
        canvas->Font.Orientation = c.angle * 10;
        // This is done in float: 400 * 96 / 72 = 533.33, halved to 266.67, then truncated to 266.
        const int centre = int(kPage * 96 / 72 / 2); // canvas pixels at 96 dpi
        canvas->TextOut(centre, centre, QStringLiteral("HHHH"));
        break;
    }
    }
}

// The dark pixels' bounding box, and which pixels are dark.
QRect Ink(const QImage &image, const QImage *without = nullptr) {
    // A pixel is dark below grey 128. Pixels also dark in `without` are dropped, which leaves only
    // the decoration. Both images must be the same size. Uniting an empty QRect with a 1x1 rect
    // gives that rect, so the box starts from the first dark pixel.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128 && !(without && qGray(without->pixel(x, y)) < 128))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Both boxes, for failure messages.
std::string Boxes(const QRect &band, const QRect &letters) {
    // QRect right() and bottom() are inclusive pixel coordinates.
    auto text = [](const QRect &r) {
        return "x " + std::to_string(r.left()) + ".." + std::to_string(r.right()) + ", y " +
               std::to_string(r.top()) + ".." + std::to_string(r.bottom());
    };
    return "band " + text(band) + ", letters " + text(letters);
}

std::string CaseName(const ::testing::TestParamInfo<TurnCase> &info) {
    // This order must match the Route enum, because the enum value indexes the array.
    static const char *const routes[] = {"UnicodeText", "EightBitText", "CanvasText"};
    return std::string(routes[int(info.param.route)]) + "_" + std::to_string(info.param.angle);
}

class TurnedDecorations : public ::testing::TestWithParam<TurnCase> {
protected:
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_P(TurnedDecorations, StandBesideTheLettersAlongTheBaseline) {
    const TurnCase &c = GetParam();
    const QString path = testsupport::TestDir() + "turned.pdf";
    TPdfDocument doc;
    texttest::StartDocument(doc, path, kPage, kPage);
    // There are three pages: plain, underlined and struck out. Pages 2 and 3 come from
    // AddUserPage, and pdftoppm writes them as stem-1.pgm to stem-3.pgm.
    const Decoration pages[] = {Decoration::None, Decoration::Underline, Decoration::StrikeOut};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            texttest::AddUserPage(doc, kPage, kPage);
        DrawText(doc, c, pages[i]);
    }
    doc.EndDoc();
    ASSERT_TRUE(testsupport::QpdfClean(path));

    const QString stem = testsupport::TestDir() + "turned";
    // Anti-aliasing is off for text and vectors, so pixels come out near black or white and the
    // 128 threshold splits them cleanly.
    const auto run = testsupport::RunTool(
        "pdftoppm", {"-r", QString::number(kDpi), "-gray", "-aa", "no", "-aaVector", "no", path, stem});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Turned back by the text's angle (clockwise on the page), the text reads left to right.
    QImage upright[3];
    for (int i = 0; i < 3; ++i) {
        const QImage rendered(stem + "-" + QString::number(i + 1) + ".pgm");
        ASSERT_FALSE(rendered.isNull()) << "page " << i + 1;
        // Qt's y axis points down, so rotate(angle) turns clockwise on screen and undoes the
        // counter-clockwise text angle. The page is square and the angles are multiples of 90, so
        // all three images keep one size and line up pixel for pixel.
        upright[i] = rendered.transformed(QTransform().rotate(c.angle));
    }
    const QRect letters = Ink(upright[0]);
    const QRect underline = Ink(upright[1], &upright[0]);
    const QRect strike = Ink(upright[2], &upright[0]);
    ASSERT_FALSE(letters.isEmpty());
    // Text that is wider than tall shows the turn brought it upright. Left at 90 degrees, it would
    // stand taller than wide.
    ASSERT_GT(letters.width(), letters.height());
    ASSERT_FALSE(underline.isEmpty());
    ASSERT_FALSE(strike.isEmpty());

    // As long as the letters: a band starts at the first letter's side bearing, 0.08 em.
    const int slack = int(0.1 * kSize * kDpi / 72);
    EXPECT_NEAR(underline.left(), letters.left(), slack) << Boxes(underline, letters);
    EXPECT_NEAR(underline.right(), letters.right(), slack) << Boxes(underline, letters);
    EXPECT_NEAR(strike.left(), letters.left(), slack) << Boxes(strike, letters);
    EXPECT_NEAR(strike.right(), letters.right(), slack) << Boxes(strike, letters);
    // The underline just below the capitals' foot (2 points), the strike-out across them.
    EXPECT_GT(underline.top(), letters.bottom()) << Boxes(underline, letters);
    // In integers, 3 * 144 / 72 = 6 pixels, or 3 points.
    EXPECT_LE(underline.top(), letters.bottom() + 3 * kDpi / 72) << Boxes(underline, letters);
    // The strike-out must lie strictly inside the letters' height, touching neither their top nor
    // their foot.
    EXPECT_GT(strike.top(), letters.top()) << Boxes(strike, letters);
    EXPECT_LT(strike.bottom(), letters.bottom()) << Boxes(strike, letters);
}

// Twelve cases cover each route at each quarter turn, named by CaseName, for example
// CanvasText_270.
INSTANTIATE_TEST_SUITE_P(
    Angles, TurnedDecorations,
    ::testing::Values(TurnCase{Route::UnicodeText, 0}, TurnCase{Route::UnicodeText, 90},
                      TurnCase{Route::UnicodeText, 180}, TurnCase{Route::UnicodeText, 270},
                      TurnCase{Route::EightBitText, 0}, TurnCase{Route::EightBitText, 90},
                      TurnCase{Route::EightBitText, 180}, TurnCase{Route::EightBitText, 270},
                      TurnCase{Route::CanvasText, 0}, TurnCase{Route::CanvasText, 90},
                      TurnCase{Route::CanvasText, 180}, TurnCase{Route::CanvasText, 270}),
    CaseName);
