/*
 * Tests the photo rendering path from size arithmetic to the finished scratch JPEG. The Fit*
 * functions compute a target size, and the Render* entry points decode the photo, draw an optional
 * frame and caption bands, and write the result to G().SettingsFolder + "tempfile.jpg". They
 * report the picture size through their two double out-parameters. Every render overwrites that
 * one scratch file, so each test reads it back before rendering again. Pixel tests sample
 * positions derived from the frame and band geometry. The last tests check that pictures composed
 * ahead by RenderAheadScope match direct renders byte for byte and that EXIF orientation is
 * ignored.
 */
#include "photos/DrawingPrimitives.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"

#include "PhotoTestHelpers.h"

#include <QFontMetrics>
#include <QImageReader>

using phototest::PhotoFixture;

namespace {

// One fitting case: the source size, the two limits and the size FitPhotoToLimits must return.
struct FitCase {
    int w, h, maxW, maxH, expectW, expectH;
};

} // namespace

// The photo is scaled by the larger of its two ratios to the limits and is never scaled up. For
// example, 2000 x 4000 into 900 x 600 gives ratios 2.22 and 6.67, so the height decides and the
// width becomes 2000 / 6.67 = 300.
TEST(RenderSize, FitsIntoLimitsAndNeverEnlarges) {
    // In the 1601 x 1067 case the ratio is 2.00125, and 1067 / 2.00125 = 533.2 truncates to 533.
    // The limiting side must come out as exactly 800. In the 1 x 1000 case, 1 / 1.667 would
    // truncate to 0, but the result is kept at least 1 pixel wide.
    const FitCase cases[] = {
        {400, 300, 900, 600, 400, 300},   // small photo keeps its size
        {3000, 2000, 900, 600, 900, 600}, // scale 3.333...
        {2000, 4000, 900, 600, 300, 600}, // the height decides
        {4000, 3000, 900, 600, 800, 600},
        {805, 400, 800, 600, 800, 397},                 // 799 in double precision
        {1601, 1067, 800, 600, 800, 533},               // likewise
        {3000, 2000, 999999999, 999999999, 3000, 2000}, // no limit
        {3000, 2000, -1, -1, 3000, 2000},               // unreadable limits: unsigned, so no limit
        {3000, 2000, -1, 600, 900, 600},                // one side free
        {3000, 2000, 900, -1, 900, 600},
        {1, 1000, 900, 600, 1, 600},    // would truncate to 0 wide
        {900, 600, 900, 600, 900, 600}, // exactly the limit
    };
    for (const auto &c : cases) {
        const QSize s = photos::FitPhotoToLimits(QSize(c.w, c.h), c.maxW, c.maxH);
        // The streamed message names the failing case, since the loop has no other trace.
        EXPECT_EQ(s, QSize(c.expectW, c.expectH)) << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
    }
    // A zero limit gives an empty size; only a negative limit means no limit.
    EXPECT_TRUE(photos::FitPhotoToLimits(QSize(3000, 2000), 0, 600).isEmpty());
    // A source with a zero side also gives an empty size rather than a division by zero.
    EXPECT_TRUE(photos::FitPhotoToLimits(QSize(0, 2000), 900, 600).isEmpty());
}

// FitPhotoToWidth fits the photo to the width and then adds a 10-pixel margin to each dimension.
// FitPhotoToHeight adds no margin.
TEST(RenderSize, ToWidthAndToHeight) {
    // The title page passes 9999999: the photo's own size plus 10 each way.
    EXPECT_EQ(photos::FitPhotoToWidth(QSize(640, 480), 9999999), QSize(650, 490));
    // 640 x 480 fitted to width 320 is 320 x 240, plus 10 each way gives 330 x 250.
    EXPECT_EQ(photos::FitPhotoToWidth(QSize(640, 480), 320), QSize(330, 250));
    // A negative width behaves like the huge title-page value: the photo's own size plus the
    // margin.
    EXPECT_EQ(photos::FitPhotoToWidth(QSize(640, 480), -1), QSize(650, 490));
    // As with FitPhotoToLimits, a zero width gives an empty size.
    EXPECT_TRUE(photos::FitPhotoToWidth(QSize(640, 480), 0).isEmpty());
    // 1200 high down to 600 halves both sides, giving 400 x 600; the 800 x 400 photo is already
    // under the limit and keeps its size.
    EXPECT_EQ(photos::FitPhotoToHeight(QSize(800, 1200), 600), QSize(400, 600));
    EXPECT_EQ(photos::FitPhotoToHeight(QSize(800, 400), 600), QSize(800, 400));
}

// Checks both the reported size and the written JPEG: baseline, non-progressive, three components.
// The frame is drawn inside the picture, so a framed 400 x 300 photo still yields 400 x 300.
TEST_F(PhotoFixture, RenderWritesTheScratchJpegAtTheComputedSize) {
    struct Case {
        int w, h, maxW, maxH;
        bool frame;
        QSize expect;
    } cases[] = {
        {400, 300, 900, 600, true, {400, 300}},  {805, 400, 800, 600, false, {800, 397}},
        {1200, 800, 900, 600, true, {900, 600}}, {1200, 800, -1, -1, false, {1200, 800}},
        {1, 1000, 900, 600, true, {1, 600}},
    };
    for (const auto &c : cases) {
        const QString photo = phototest::MakePhoto(dir + QString("p%1x%2.png").arg(c.w).arg(c.h), c.w, c.h);
        // Both out-parameters start at -1 so the test can tell that the render wrote them.
        double w = -1, h = -1;
        const QString out = RenderPhotoWithCaption(photo, c.maxW, c.maxH, c.frame, w, h, "", 1, true, 0,
                                                   PhotoTextStyle{}, "");
        // Whatever the input, a successful render returns the same scratch path in the settings
        // folder.
        ASSERT_EQ(out, G().SettingsFolder + "tempfile.jpg") << c.w << "x" << c.h;
        EXPECT_EQ(QSize(int(w), int(h)), c.expect);
        EXPECT_EQ(QImageReader(out).size(), c.expect);
        // Reads the JPEG header facts of the scratch file, not of the source photo.
        const auto facts = phototest::ReadJpegFacts(out);
        EXPECT_TRUE(facts.baseline);
        EXPECT_FALSE(facts.progressive);
        EXPECT_EQ(facts.components, 3);
        EXPECT_EQ(facts.firstQuant, 3) << "quality 90";
    }
}

// A one-channel greyscale source must still be written as a three-component JPEG.
TEST_F(PhotoFixture, GreyPhotoStillGivesThreeComponents) {
    QImage grey(300, 200, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.save(dir + "grey.jpg", "jpeg");
    double w = 0, h = 0;
    const QString out =
        RenderPhotoWithCaption(dir + "grey.jpg", 900, 600, false, w, h, "", 0, false, 0, {}, "");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(phototest::ReadJpegFacts(out).components, 3);
}

// For each failing input (missing file, non-image bytes, empty path), all three entry points
// return an empty path and leave the out-parameters at their previous values.
TEST_F(PhotoFixture, UnreadablePhotoGivesEmptyPathAndLeavesSizes) {
    phototest::WriteAll(dir + "broken.jpg", "not a picture");
    for (const QString &photo : {dir + "missing.jpg", dir + "broken.jpg", QString()}) {
        // The values 17 and 19 are sentinels that no render result would produce here.
        double w = 17, h = 19;
        EXPECT_EQ(RenderPhotoWithCaption(photo, 900, 600, true, w, h, "T", 0, true, 0, {}, "S"), QString());
        EXPECT_EQ(RenderPhotoToWidth(photo, 100, false, w, h), QString());
        EXPECT_EQ(RenderPhotoToHeight(photo, 100, false, w, h), QString());
        EXPECT_EQ(w, 17);
        EXPECT_EQ(h, 19);
    }
}

// A noisy photo compresses poorly, so its JPEG exceeds the 20000-byte file size limit and the
// write fails partway.
TEST_F(PhotoFixture, FailedScratchWriteIsReportedAndKeepsTheOldFile) {
    const QString photo = phototest::MakeNoisyJpeg(dir + "noise.jpg", 600, 400);
    const QString scratch = G().SettingsFolder + "tempfile.jpg";
    // The scratch file starts with known contents so the test can prove it was not truncated or
    // replaced.
    phototest::WriteAll(scratch, "OLD");
    double w = 0, h = 0;
    {
        // The limit lives only inside this block; the checks below run after it has ended.
        phototest::FileSizeLimit limit(20000);
        EXPECT_EQ(RenderPhotoWithCaption(photo, 900, 600, true, w, h, "", 0, false, 0, {}, ""), QString());
    }
    // A failed write must leave the previous scratch picture intact.
    EXPECT_EQ(phototest::ReadAll(scratch), QByteArray("OLD"));
    // No partly written sibling file may be left beside the scratch file.
    EXPECT_EQ(QDir(G().SettingsFolder).entryList(QDir::Files), QStringList{"tempfile.jpg"});
}

// Samples a framed 400 x 300 red photo from the outside in. Column and row 0 are the grey edge, 3
// pixels in is the white mat, and from 7 pixels in is the photo. At the bottom-right corner,
// 392,292 is still photo and 396,296 is mat.
TEST_F(PhotoFixture, FrameIsGreyEdgeWhiteMatAndPhoto) {
    const QColor red(200, 30, 30);
    const QString photo = phototest::MakePhoto(dir + "red.png", 400, 300, red);
    double w = 0, h = 0;
    ASSERT_FALSE(RenderPhotoWithCaption(photo, 900, 600, true, w, h, "", 0, false, 0, {}, "").isEmpty());
    // Read at once, because the next render below overwrites the same scratch file.
    const QImage framed = QImage(ScratchFilePath()).convertToFormat(QImage::Format_RGB32);
    const QColor edge(216, 216, 216); // grey at alpha 128 over white
    // The JPEG blurs colour edges a little; samples keep a pixel away from them where it matters.
    EXPECT_PIXEL_NEAR(framed, 0, 150, edge, 8);
    EXPECT_PIXEL_NEAR(framed, 200, 0, edge, 8);
    EXPECT_PIXEL_NEAR(framed, 399, 150, edge, 8);
    EXPECT_PIXEL_NEAR(framed, 200, 3, Qt::white, 8);
    EXPECT_PIXEL_NEAR(framed, 3, 150, Qt::white, 8);
    EXPECT_PIXEL_NEAR(framed, 7, 150, red, 12);
    EXPECT_PIXEL_NEAR(framed, 200, 150, red, 8);
    EXPECT_PIXEL_NEAR(framed, 392, 292, red, 12);
    EXPECT_PIXEL_NEAR(framed, 396, 296, Qt::white, 12);

    // Without a frame, the photo fills the picture to its corners.
    ASSERT_FALSE(RenderPhotoWithCaption(photo, 900, 600, false, w, h, "", 0, false, 0, {}, "").isEmpty());
    const QImage bare = QImage(ScratchFilePath()).convertToFormat(QImage::Format_RGB32);
    EXPECT_PIXEL_NEAR(bare, 0, 0, red, 12);
    EXPECT_PIXEL_NEAR(bare, 399, 299, red, 12);
}

TEST_F(PhotoFixture, PhotoNarrowerThanItsFrameIsStillDrawn) {
    // A 1 x 1000 photo gives a 1-pixel-wide picture: the photo takes that pixel column, between
    // the frame's top and bottom margins, rather than vanishing behind a negative box.
    const QColor red(200, 20, 20);
    // A 1 x 1000 photo fitted to 900 x 600 becomes 1 x 600.
    const QString thin = phototest::MakePhoto(dir + "thin.png", 1, 1000, red);
    double w = 0, h = 0;
    ASSERT_FALSE(RenderPhotoWithCaption(thin, 900, 600, true, w, h, "", 0, false, 0, {}, "").isEmpty());
    ASSERT_EQ(QSize(int(w), int(h)), QSize(1, 600));
    const QImage column(ScratchFilePath());
    EXPECT_PIXEL_NEAR(column, 0, 300, red, 40);
    EXPECT_PIXEL_NEAR(column, 0, 20, red, 40);
    // Row 0 is frame edge even in a 1-pixel-wide picture.
    EXPECT_GT(qGray(column.pixel(0, 0)), 150) << "the frame's edge stays above the photo";

    // Smaller than the frame's margins both ways: a one-pixel photo in the middle of the mat.
    const QString tiny = phototest::MakePhoto(dir + "tiny.png", 8, 8, QColor(0, 0, 0));
    // An 8 x 8 photo keeps its size, so the frame's margins take up almost all of it.
    ASSERT_FALSE(RenderPhotoWithCaption(tiny, 900, 600, true, w, h, "", 0, false, 0, {}, "").isEmpty());
    const QImage img(ScratchFilePath());
    ASSERT_EQ(img.size(), QSize(8, 8));
    // Pixel 3,3 must be clearly darker than the mat pixel 1,6.
    EXPECT_LT(qGray(img.pixel(3, 3)), qGray(img.pixel(1, 6)) - 60) << "the photo's pixel is drawn";
    // Every pixel more than 2 away from 3,3 on either axis must be light. The black photo pixel
    // may spread at most into the 5 x 5 block around it through JPEG blur.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (std::abs(x - 3) > 2 || std::abs(y - 3) > 2)
                EXPECT_GT(qGray(img.pixel(x, y)), 150) << x << "," << y;
}

namespace {

// The rows and columns holding dark (text) pixels inside a region.
QRect DarkPixels(const QImage &img, const QRect &region, int threshold = 90) {
    // Each dark pixel is united in as a 1 x 1 rectangle, so found grows to the bounding box of all
    // of them. It stays empty when none is below the threshold.
    QRect found;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(img.pixel(x, y)) < threshold)
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

// The stamp is drawn at size 8 whatever fontSize says. With a text height th of 13, the band would
// run from 400 - 24 = 376 to 397. The band is blended half-and-half with its colour and starts 3
// pixels in from the left.
TEST_F(PhotoFixture, StampBandAtTheBottomWithoutFrame) {
    const QColor photoColor(230, 230, 120);
    const QString photo = phototest::MakePhoto(dir + "p.png", 600, 400, photoColor);
    PhotoTextStyle font;
    font.fontName = "Tahoma";
    font.fontSize = 14;
    font.fontColor = 0;           // black
    const TColor band = 0xFF0000; // blue
    double w = 0, h = 0;
    ASSERT_FALSE(
        RenderPhotoWithCaption(photo, 900, 600, false, w, h, "", 0, false, band, font, "Autor").isEmpty());
    const QImage img = QImage(ScratchFilePath()).convertToFormat(QImage::Format_RGB32);
    // Measured at size 8, because the stamp ignores the style's size of 14.
    const int th = CanvasTextMetrics("Tahoma", 8, false, false).height;
    const int top = 400 - (8 + 3 + th), bottom = 400 - 3;
    // Half photo, half blue: (230, 230, 120) gives (115, 115, 187).
    const QColor blended((photoColor.red() + 0) / 2, (photoColor.green() + 0) / 2,
                         (photoColor.blue() + 255) / 2);
    EXPECT_PIXEL_NEAR(img, 500, (top + bottom) / 2, blended, 10);
    // Three rows above the band the photo is untouched.
    EXPECT_PIXEL_NEAR(img, 500, top - 3, photoColor, 10);
    EXPECT_PIXEL_NEAR(img, 1, (top + bottom) / 2, photoColor, 10); // left of the band (x < 3)
    // The stamp's text starts at x = 13, y = top + 4.
    const QRect text = DarkPixels(img, QRect(0, top, 600, bottom - top));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.left(), 13, 2);
    EXPECT_GE(text.top(), top + 4);
    EXPECT_LE(text.bottom(), top + 4 + th);
}

// With 1 as its position argument, the title goes in a band at the top, inside the 8-pixel frame.
// The band runs from y = 8 to 18 + th and is tinted with 0x00FFFF, which blends here as yellow.
TEST_F(PhotoFixture, CentredTitleOnTopWithFrame) {
    const QColor photoColor(240, 240, 240);
    const QString photo = phototest::MakePhoto(dir + "p.png", 500, 300, photoColor);
    PhotoTextStyle font;
    font.fontName = "Arial";
    font.fontSize = 14;
    font.fontColor = 0;
    double w = 0, h = 0;
    const QString title = "Zamek nad jeziorem";
    ASSERT_FALSE(
        RenderPhotoWithCaption(photo, 900, 600, true, w, h, title, 1, true, 0x00FFFF, font, "").isEmpty());
    const QImage img = QImage(ScratchFilePath()).convertToFormat(QImage::Format_RGB32);
    const int th = CanvasTextMetrics("Arial", 14, false, false).height;
    // The title's width in the same font the renderer uses, so the expected centring matches its
    // arithmetic.
    const int tw = QFontMetrics(CanvasFont("Arial", 14, false, false)).horizontalAdvance(title);
    const int top = 8, bottom = 18 + th;
    const QRect text = DarkPixels(img, QRect(8, top, 500 - 16, bottom - top));
    ASSERT_FALSE(text.isEmpty());
    // x = ((W - 16) div 2) - (tw div 2): measured from the bitmap's edge, p pixels left of centre.
    EXPECT_NEAR(text.left(), (500 - 16) / 2 - tw / 2, 3);
    EXPECT_GE(text.top(), top + 5);
    // Just below the band the photo shows through unchanged.
    EXPECT_PIXEL_NEAR(img, 250, bottom + 4, photoColor, 10);
    // Blending (240, 240, 240) half-and-half with the band colour gives (247, 247, 120).
    const QColor blended((photoColor.red() + 255) / 2, (photoColor.green() + 255) / 2, photoColor.blue() / 2);
    // Point 480 lies right of the centred title, where only the band tint shows.
    EXPECT_PIXEL_NEAR(img, 480, top + 6, blended, 10);
}

// The title shares the bottom band with the stamp. The band's height comes from the title font's
// height plus 2 * 10 + 3, not from the stamp's smaller text.
TEST_F(PhotoFixture, TitleWithStampUsesTheTallerBand) {
    const QString photo = phototest::MakePhoto(dir + "p.png", 500, 300, QColor(250, 250, 250));
    PhotoTextStyle font;
    font.fontColor = 0;
    double w = 0, h = 0;
    ASSERT_FALSE(RenderPhotoWithCaption(photo, 900, 600, false, w, h, "Tytul", 0, false, 0xFF, font, "Autor")
                     .isEmpty());
    const QImage img = QImage(ScratchFilePath()).convertToFormat(QImage::Format_RGB32);
    // The default style's height, as used for the title; the stamp below is measured at size 8.
    const int th = CanvasTextMetrics(font).height;
    const int top = 300 - (2 * 10 + 3 + th), bottom = 300 - 3;
    const int stampH = CanvasTextMetrics(font.fontName, 8, false, false).height;
    // The stamp's cell ends 2 pixels above the band rectangle's bottom.
    const QRect stamp = DarkPixels(img, QRect(0, bottom - stampH - 2, 500, stampH));
    ASSERT_FALSE(stamp.isEmpty());
    EXPECT_NEAR(stamp.left(), 13, 2);
    // Searched from the band's top so the title is found apart from the stamp at the bottom.
    const QRect titleText = DarkPixels(img, QRect(0, top, 500, th + 5));
    ASSERT_FALSE(titleText.isEmpty());
    EXPECT_GE(titleText.top(), top + 5);
    // Three rows above the taller band the photo is untouched.
    EXPECT_PIXEL_NEAR(img, 250, top - 3, QColor(250, 250, 250), 8);
}

// Without a frame, the 10-pixel margin FitPhotoToWidth adds is filled by stretching the photo. A
// 120 x 80 photo becomes 130 x 90 with photo colour in both corners.
TEST_F(PhotoFixture, ToWidthStretchesOverTheMarginWithoutFrame) {
    const QColor color(20, 120, 20);
    const QString photo = phototest::MakePhoto(dir + "g.jpg", 120, 80, color);
    double w = 0, h = 0;
    ASSERT_FALSE(RenderPhotoToWidth(photo, 9999999, false, w, h).isEmpty());
    EXPECT_EQ(w, 130);
    EXPECT_EQ(h, 90);
    const QImage img(ScratchFilePath());
    EXPECT_PIXEL_NEAR(img, 0, 0, color, 12);
    EXPECT_PIXEL_NEAR(img, 129, 89, color, 12);
    // Height 40 with a frame halves the 120 x 80 photo to 60 x 40 and adds no margin.
    ASSERT_FALSE(RenderPhotoToHeight(photo, 40, true, w, h).isEmpty());
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
}

TEST_F(PhotoFixture, FortyEightMegapixelJpegRenders) {
    // Over Qt's default allocation limit at full size; decoded at a reduced scale.
    QImage big(8000, 6000, QImage::Format_RGB32);
    big.fill(QColor(90, 60, 30));
    ASSERT_TRUE(big.save(dir + "big.jpg", "jpeg", 50));
    // Dropping the in-memory copy frees about 192 MB (8000 * 6000 * 4 bytes), so only the render's
    // own decode holds the photo.
    big = QImage();
    double w = 0, h = 0;
    ASSERT_FALSE(
        RenderPhotoWithCaption(dir + "big.jpg", 900, 600, true, w, h, "", 0, false, 0, {}, "").isEmpty());
    // A ratio of 10 on the height turns 8000 x 6000 into 800 x 600.
    EXPECT_EQ(QSize(int(w), int(h)), QSize(800, 600));
    EXPECT_PIXEL_NEAR(QImage(ScratchFilePath()), 400, 300, QColor(90, 60, 30), 8);
}

// Each photo is first rendered directly, then through a RenderAheadScope with window 2 and the
// same arguments. The direct and ahead bytes must match, whether the picture was composed ahead or
// on the spot.
TEST_F(PhotoFixture, PicturesComposedAheadAreTheSameBytes) {
    PhotoTextStyle font;
    font.fontColor = 0xFFFFFF;
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << phototest::MakePhoto(dir + QString("p%1.jpg").arg(i), 300 + 50 * i, 200,
                                       QColor(40 * i, 80, 120));
    // The missing photo at index 2 puts a failing request into the ahead queue.
    photos.insert(2, dir + "missing.jpg");
    auto render = [&](const QString &photo, double &w, double &h) {
        const QString out =
            RenderPhotoWithCaption(photo, 320, 240, true, w, h, "Tytul", 1, true, 0xFF, font, "Autor");
        // The bytes are read at once, because the scratch file is shared by every render.
        return out.isEmpty() ? QByteArray() : phototest::ReadAll(out);
    };
    QList<QByteArray> direct;
    for (const QString &photo : photos) {
        double w = 0, h = 0;
        direct << render(photo, w, h);
    }

    QList<photos::RenderRequest> requests;
    for (const QString &photo : photos)
        requests.push_back({photo, 320, 240, true, {"Tytul", 1, true, 0xFF, font, "Autor"}});
    photos::RenderAheadScope ahead(requests, 2);
    for (int i = 0; i < photos.size(); ++i) {
        if (i == 1)
            continue; // never asked for: dropped when a later one is taken
        double w = -1, h = -1;
        EXPECT_EQ(render(photos[i], w, h), direct[i]) << i;
        // On failure the out-parameters stay at the -1 set just above.
        if (i == 2)
            EXPECT_EQ(w, -1) << "a missing photo leaves the sizes";
    }
    // Asked again, or with other arguments: composed on the spot.
    double w = 0, h = 0;
    EXPECT_EQ(render(photos[0], w, h), direct[0]);
}

namespace {

// The same JPEG with an EXIF block saying "rotate 90 degrees clockwise to display" (orientation 6).
QByteArray WithExifOrientation6(const QByteArray &jpeg) {
    // The APP1 payload: an identifier, then a TIFF structure holding one IFD with one entry.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);                  // big-endian TIFF header
    exif += QByteArray("\0\x01", 2);                              // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // Orientation = 6
    exif += QByteArray("\0\0\0\0", 4);                            // no next directory
    QByteArray app1("\xFF\xE1", 2);
    // The two-byte big-endian segment length counts the length field itself plus the payload.
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xFF);
    // The segment goes straight after the 2-byte start-of-image marker, ahead of all the encoder's
    // own segments.
    return jpeg.left(2) + app1 + exif + jpeg.mid(2);
}

} // namespace

// The fixture check above shows that Qt would rotate the photo to 20 x 40. The renderer must keep
// the stored 40 x 20.
TEST_F(PhotoFixture, ExifOrientationIsNotApplied) {
    const QString plain = phototest::MakePhoto(dir + "plain.jpg", 40, 20);
    phototest::WriteAll(dir + "exif.jpg", WithExifOrientation6(phototest::ReadAll(plain)));
    QImageReader check(dir + "exif.jpg");
    check.setAutoTransform(true);
    ASSERT_EQ(check.read().size(), QSize(20, 40)) << "the fixture carries the orientation";
    double w = 0, h = 0;
    ASSERT_FALSE(
        RenderPhotoWithCaption(dir + "exif.jpg", 900, 600, false, w, h, "", 0, false, 0, {}, "").isEmpty());
    EXPECT_EQ(QSize(int(w), int(h)), QSize(40, 20));
}
