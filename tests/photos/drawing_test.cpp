/*
 * Tests for the photo drawing code. Each test paints onto a canvas with a QPainter, ends the
 * painter and then checks colours at pixel positions worked out from the box, the margin and the
 * fitted scale. The geometry tests share one rule: the inner box is the box less its margin, and
 * the picture is scaled by the smaller of the two width and height ratios, truncated to whole
 * pixels. Photos are written under the fixture's dir; one test points G().ProgramFolder elsewhere
 * so that the placeholder picture cannot be found.
 */
#include "photos/DrawingPrimitives.h"
#include "photos/FormImageTools.h"
#include "photos/PhotoDrawing.h"

#include "PhotoTestHelpers.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

using phototest::PhotoFixture;

namespace {

// A dark green unlike white, the grey outline and red text, so a pixel check can tell the photo
// from the mat and the placeholder.
const QColor kPhoto(30, 110, 60);
// The colour expected where the shadow or halo lies over the white canvas.
const QColor kGreyOverWhite(216, 216, 216);

// RGB32 has no alpha channel, so each pixel read back is the opaque colour that was painted.
QImage Canvas(int w, int h, QColor fill = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Pixels whose colour is strongly red.
int RedPixels(const QImage &img, const QRect &region) {
    // QRect's right() and bottom() are inclusive, hence <=. A pixel counts if red > 150 and green
    // and blue < 90: (200, 40, 40) counts, while the grey outline (178, 178, 178) fails the green
    // test.
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
        }
    return n;
}

int DarkPixels(const QImage &img, const QRect &region) {
    // A pixel counts if its grey level is below 80; the 178 outline and the 216 shadow never
    // count, so dark pixels are ink.
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += qGray(img.pixel(x, y)) < 80;
    return n;
}

} // namespace

TEST(Colors, ConversionsAndAlpha) {
    // Values are stored low byte first: red is the lowest byte, so 0x123456 gives red 0x56 and
    // blue 0x12. The results of ColorWithAlpha are ARGB: 14938354 is 0xE3F0F2 and becomes
    // 0xFFF2F0E3.
    EXPECT_EQ(ColorToRgb(-1), (RgbBytes{255, 255, 255}));
    EXPECT_EQ(ColorToRgb(0x0000FF), (RgbBytes{255, 0, 0}));
    EXPECT_EQ(ColorToRgb(0x123456), (RgbBytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(ColorToRgb(0x02123456), (RgbBytes{0x56, 0x34, 0x12})) << "the high byte is not a colour";
    EXPECT_EQ(ColorWithAlpha(0x0000FF, 128), 0x80FF0000u);
    EXPECT_EQ(ColorWithAlpha(14938354, 255), 0xFFF2F0E3u); // the scan preview's background
    // System colours resolve to the current palette.
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    // Values with the 0x80000000 bit are looked up in the application palette rather than read as
    // bytes.
    EXPECT_EQ(ColorToRgb(TColor(0x80000005)),
              (RgbBytes{std::uint8_t(base.red()), std::uint8_t(base.green()), std::uint8_t(base.blue())}));
    EXPECT_EQ(ColorToRgb(TColor(0x80000012)).red,
              QGuiApplication::palette().color(QPalette::ButtonText).red());
}

TEST_F(PhotoFixture, PhotoFittedIntoTheBox) {
    const QString wide = phototest::MakePhoto(dir + "wide.bmp", 250, 188, kPhoto);
    const QString tall = phototest::MakePhoto(dir + "tall.bmp", 188, 250, kPhoto);
    const struct {
        QString image;
        bool topAlign;
        QSize picture;
        double scale;
        QPoint offset;
    } cases[] = {
        {wide, true, {480, 360}, 1.92, {10, 10}},
        {wide, false, {480, 360}, 1.92, {10, 19}}, // truncate((380 - 360.96) / 2) = 9
        {tall, true, {285, 380}, 1.52, {107, 10}}, // centred across: truncate((480 - 285.76) / 2) = 97
    };
    // The box is 500 x 400 with a margin of 10, leaving 480 x 380. For the wide photo, min(480 /
    // 250, 380 / 188) = 1.92 gives 480 x 360.96. For the tall one, min(480 / 188, 380 / 250) =
    // 1.52 gives 285.76 x 380.
    for (const auto &c : cases) {
        QImage img = Canvas(520, 420);
        QPainter p(&img);
        PhotoBoxStyle style;
        style.margin = 10;
        style.background = 0xFFFFFF;
        style.topAlign = c.topAlign;
        style.frame = true;
        PhotoBoxResult result;
        // A return value of 1 means a picture was drawn; the tests below expect 0 when only the
        // empty box is painted.
        EXPECT_EQ(
            DrawPhotoInRect(p, QRect(20, 10, 500, 400), "", c.image, style, PlaceholderUnreadable, &result),
            1);
        p.end();
        // imageSize is the source image's own rectangle, not the scaled one.
        EXPECT_EQ(result.imageSize, QRect(QPoint(0, 0), c.image == wide ? QSize(250, 188) : QSize(188, 250)));
        EXPECT_NEAR(result.scale, c.scale, 1e-9);
        EXPECT_EQ(result.offset, c.offset);
        // The picture's rectangle on the canvas: the box's corner plus the reported offset.
        const QRect r(QPoint(20, 10) + c.offset, c.picture);
        EXPECT_PIXEL_NEAR(img, r.left(), r.top(), kPhoto, 3);
        EXPECT_PIXEL_NEAR(img, r.right(), r.bottom(), kPhoto, 3);
        EXPECT_PIXEL_NEAR(img, r.right() + 1, r.center().y(), Qt::white, 0);            // the white mat
        EXPECT_PIXEL_NEAR(img, r.left() - 3, r.center().y(), QColor(178, 178, 178), 0); // its outline
        // The outline spans width + 1 pixels, one beyond the mat's fill on the right and bottom.
        EXPECT_PIXEL_NEAR(img, r.right() + 3, r.center().y(), Qt::white, 0);
        EXPECT_PIXEL_NEAR(img, r.right() + 4, r.center().y(), QColor(178, 178, 178), 0);
        EXPECT_PIXEL_NEAR(img, r.center().x(), r.bottom() + 4, QColor(178, 178, 178), 0);
    }
}

TEST_F(PhotoFixture, ShadowAndVeil) {
    const QString image = phototest::MakePhoto(dir + "p.bmp", 200, 100, kPhoto);
    PhotoBoxStyle style;
    style.margin = 10;
    style.shadow = true;
    style.topAlign = true;
    QImage img = Canvas(240, 160);
    QPainter p(&img);
    // Whole image: the grey patch shows 8 pixels right and below the picture.
    ASSERT_EQ(DrawPhotoInRect(p, QRect(0, 0, 240, 160), "", image, style, PlaceholderUnreadable), 1);
    p.end();
    // The picture: 220 x 110 at (10, 10).
    EXPECT_PIXEL_NEAR(img, 229, 60, kPhoto, 3);
    EXPECT_PIXEL_NEAR(img, 235, 60, kGreyOverWhite, 2);
    EXPECT_PIXEL_NEAR(img, 120, 125, kGreyOverWhite, 2);
    // The shadow is shifted right and down, so it does not reach this spot under the picture's
    // left end.
    EXPECT_PIXEL_NEAR(img, 15, 125, Qt::white, 0);

    // A reduced copy: a halo of 4 instead; and the veil lightens the picture.
    img = Canvas(240, 160);
    p.begin(&img);
    // Without the whole image, the shadow becomes a halo on all sides, which is why x = 6 (4 left
    // of the picture at 10) is grey.
    style.wholeImage = false;
    style.veil = true;
    ASSERT_EQ(DrawPhotoInRect(p, QRect(0, 0, 240, 160), "", image, style, PlaceholderUnreadable), 1);
    p.end();
    EXPECT_PIXEL_NEAR(img, 6, 60, kGreyOverWhite, 2);
    EXPECT_PIXEL_NEAR(img, 235, 60, Qt::white, 0);
    // The veil blends 77 parts photo with 178 parts white out of 255. For red: (30 * 77 + 255 *
    // 178) / 255 = 187.
    const QColor veiled((kPhoto.red() * 77 + 255 * 178) / 255, (kPhoto.green() * 77 + 255 * 178) / 255,
                        (kPhoto.blue() * 77 + 255 * 178) / 255);
    EXPECT_PIXEL_NEAR(img, 120, 60, veiled, 3);
}

TEST_F(PhotoFixture, PlaceholderModes) {
    const QRect box(0, 0, 300, 240);
    PhotoBoxStyle style;
    style.margin = 10;
    style.background = 0xFFFFFF;
    style.topAlign = true;
    style.frame = true;

    // Mode 1: an unreadable thumbnail of a TIFF photo; the extension in red on the third line.
    QImage img = Canvas(300, 240);
    QPainter p(&img);
    PhotoBoxResult result;
    // The photo path only feeds the placeholder text; the missing thumbnail makes this the
    // unreadable placeholder.
    EXPECT_EQ(DrawPhotoInRect(p, box, "/photos/skan.tif", dir + "missing.bmp", style, PlaceholderUnreadable,
                              &result),
              1);
    p.end();
    // The placeholder is 320 x 240; min(280 / 320, 220 / 240) = 0.875 gives 280 x 210.
    EXPECT_EQ(result.imageSize, QRect(0, 0, 320, 240)) << "the placeholder picture's size";
    // The placeholder is 280 x 210 at (10, 10); its centre (150, 115).
    EXPECT_GT(RedPixels(img, QRect(110, 115 + 8, 80, 14)), 10);
    // Red may appear only below the centre line, on the extension's line.
    EXPECT_EQ(RedPixels(img, QRect(0, 0, 300, 115 + 6)), 0);
    EXPECT_GT(DarkPixels(img, QRect(110, 115 - 20, 80, 12)), 10);

    // Mode 0: nothing selected, four black lines, none red.
    img = Canvas(300, 240);
    p.begin(&img);
    EXPECT_EQ(DrawPhotoInRect(p, box, "", "", style, PlaceholderNoFile), 1);
    p.end();
    EXPECT_EQ(RedPixels(img, img.rect()), 0);
    // In mode 0 the lines sit about 21 pixels above and below the centre, and both are dark.
    EXPECT_GT(DarkPixels(img, QRect(110, 115 + 21 - 6, 80, 12)), 10);
    EXPECT_GT(DarkPixels(img, QRect(110, 115 - 21 - 6, 80, 12)), 10);

    // Other modes: the empty white box with a grey halo, result 0.
    img = Canvas(300, 240, Qt::black);
    p.begin(&img);
    EXPECT_EQ(DrawPhotoInRect(p, box, "", "", style, PlaceholderNone), 0);
    p.end();
    EXPECT_PIXEL_NEAR(img, 150, 120, Qt::white, 0);
    // The outline lies 3 pixels outside the picture at x = 10, and the halo is just beyond it.
    EXPECT_PIXEL_NEAR(img, 7, 120, QColor(178, 178, 178), 0);
    EXPECT_PIXEL_NEAR(img, 6, 120, kGreyOverWhite, 2);
}

// A preview box too small for the ten-pixel lines: they shrink and stay on the picture.
TEST_F(PhotoFixture, PlaceholderTextsStayInsideASmallPicture) {
    for (const QSize size : {QSize(60, 45), QSize(44, 80), QSize(24, 18)}) {
        const QRect box(QPoint(30, 30), size);
        PhotoBoxStyle style;
        style.margin = 0;
        // The canvas is 30 pixels wider on each side, so text that spills out of the box lands on
        // the canvas.
        QImage img = Canvas(box.right() + 31, box.bottom() + 31);
        QPainter p(&img);
        PhotoBoxResult result;
        ASSERT_EQ(DrawPhotoInRect(p, box, "", "", style, PlaceholderNoFile, &result), 1);
        p.end();
        // The picture's size is computed from the 320 x 240 placeholder. For 60 x 45, the scale is
        // 0.1875 and the picture fills the box.
        const int w = static_cast<int>(320 * result.scale), h = static_cast<int>(240 * result.scale);
        const QRect picture(box.topLeft() + result.offset, QSize(w, h));
        QImage outside = img.copy();
        QPainter clear(&outside);
        // With the picture whited out, any dark pixel left must have been drawn outside it.
        clear.fillRect(picture, Qt::white);
        clear.end();
        EXPECT_EQ(DarkPixels(outside, outside.rect()), 0) << size.width() << "x" << size.height();
        // Only the larger boxes are required to show text; at 24 x 18 no dark pixel is required.
        if (size.width() >= 44)
            EXPECT_GT(DarkPixels(img, picture), 0) << "the lines are still drawn";
    }
}

TEST_F(PhotoFixture, MissingPlaceholderGivesTheEmptyBoxAndLeavesThePainterUsable) {
    // With no placeholder picture to load, the unreadable mode falls back to the empty box and
    // returns 0.
    G().ProgramFolder = dir + "nowhere/";
    QImage img = Canvas(200, 150, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    PhotoBoxStyle style;
    style.margin = 10;
    EXPECT_EQ(DrawPhotoInRect(p, img.rect(), "/a.jpg", "", style, PlaceholderUnreadable), 0);
    EXPECT_TRUE(p.isActive());
    EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
    EXPECT_TRUE(p.transform().isIdentity());
    // If a translation had been left on the painter, this fill would land away from the corner
    // checked below.
    p.fillRect(0, 0, 2, 2, Qt::red);
    p.end();
    EXPECT_PIXEL_NEAR(img, 100, 75, Qt::white, 0);
    EXPECT_PIXEL_NEAR(img, 0, 0, QColor(Qt::red), 0);
}

TEST_F(PhotoFixture, BoxSmallerThanItsMarginsDrawsNothing) {
    const QString image = phototest::MakePhoto(dir + "p.bmp", 200, 100, kPhoto);
    // A margin of 10 leaves no inner width for 20 across, and a negative height for 15 down.
    for (QSize size : {QSize(20, 100), QSize(100, 15), QSize(5, 5)}) {
        QImage img = Canvas(200, 200, Qt::black);
        QPainter p(&img);
        PhotoBoxStyle style;
        style.margin = 10;
        style.shadow = true;
        style.frame = true;
        style.background = 0xFFFFFF;
        const QRect box(QPoint(50, 50), size);
        EXPECT_EQ(DrawPhotoInRect(p, box, "", image, style, PlaceholderUnreadable), 0);
        p.end();
        // Only the box's background fill may appear: no frame, shadow or photo pixel, in or
        // outside the box.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(img.pixel(x, y), box.contains(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                    << x << "," << y << " for a box of " << size.width() << "x" << size.height();
    }
}

TEST_F(PhotoFixture, FittedDrawingHasNoPlaceholder) {
    QImage img = Canvas(200, 150);
    QPainter p(&img);
    PhotoBoxStyle style;
    style.margin = 10;
    // The missing file gives 0, and no placeholder text is drawn, so no pixel is dark.
    EXPECT_EQ(DrawPhotoFitted(p, img.rect(), dir + "missing.jpg", style), 0);
    p.end();
    EXPECT_EQ(DarkPixels(img, img.rect()), 0);
}

TEST(RoundRect, BandOutlineAndAlphaModes) {
    // alpha 128: half-transparent fill with a grey outline along the rectangle inset by 2.
    QImage img = Canvas(100, 60);
    QPainter p(&img);
    // The colour argument is read low byte first, so 0xFF0000 is blue; at alpha 128 over white it
    // gives (127, 127, 255).
    DrawRoundRect(p, 0, 0, 100, 60, 0xFF0000, 128);
    p.end();
    EXPECT_PIXEL_NEAR(img, 50, 30, QColor(127, 127, 255), 2);
    EXPECT_PIXEL_NEAR(img, 50, 2, QColor(178, 178, 178), 2);
    EXPECT_PIXEL_NEAR(img, 98, 30, QColor(178, 178, 178), 2);
    EXPECT_PIXEL_NEAR(img, 50, 0, Qt::white, 0);
    // The corner is rounded, so the inset corner pixel stays near white; a tolerance of 40 allows
    // for antialiasing.
    EXPECT_PIXEL_NEAR(img, 2, 2, Qt::white, 40) << "rounded corner";

    // alpha -2: only a 2-pixel outline in the colour; alpha 0: a clear fill and the grey outline.
    img = Canvas(100, 60);
    p.begin(&img);
    // Here 0x0000FF is red, hence the red check on the outline.
    DrawRoundRect(p, 0, 0, 100, 60, 0x0000FF, -2);
    p.end();
    EXPECT_PIXEL_NEAR(img, 50, 30, Qt::white, 0);
    EXPECT_GT(qRed(img.pixel(50, 2)), 200);
    EXPECT_LT(qGreen(img.pixel(50, 2)), 60);
    img = Canvas(100, 60);
    p.begin(&img);
    DrawRoundRect(p, 0, 0, 100, 60, 0x0000FF, 0);
    p.end();
    EXPECT_PIXEL_NEAR(img, 50, 30, Qt::white, 0);
    EXPECT_PIXEL_NEAR(img, 50, 2, QColor(178, 178, 178), 2);
}

TEST(CaptionText, CentredOnThePointAndStyleSevenIsRegular) {
    auto draw = [](int style) {
        QImage img = Canvas(200, 60);
        QPainter p(&img);
        // The point (50, 15) at scale 2.0 puts the text's centre near (100, 30) on the canvas.
        DrawCaptionText(p, 50, 15, 2.0, 1, 1, style, 0, 10, "Podgląd", "Tahoma");
        return img;
    };
    const QImage regular = draw(0);
    EXPECT_EQ(draw(7), regular);
    EXPECT_NE(draw(1), regular);
    QRect ink;
    // The ink's bounding box is grown pixel by pixel by uniting 1 x 1 rectangles.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(regular.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 100, 3); // 50 x scale 2
    EXPECT_NEAR(ink.center().y(), 30, 5);
}

TEST_F(PhotoFixture, PreviewIsRenderedOncePerPathAndSize) {
    const QString a = phototest::MakePhoto(dir + "a.jpg", 400, 300, kPhoto);
    const QString b = phototest::MakePhoto(dir + "b.png", 100, 200, Qt::blue);
    TFormImageTools tools;
    auto paint = [&](const QString &path, QSize size) {
        QImage target = Canvas(size.width(), size.height(), Qt::black);
        QPainter p(&target);
        DrawPreviewCached(tools, p, size, 10, path, 14938354, true);
        return target;
    };
    const QImage first = paint(a, QSize(300, 200));
    EXPECT_EQ(tools.LastImageRect, QRect(0, 0, 400, 300));
    // cacheKey changes when the image data is replaced, so an equal key shows that the bitmap was
    // reused.
    const qint64 key = tools.PreviewBitmap.cacheKey();
    EXPECT_EQ(paint(a, QSize(300, 200)), first);
    EXPECT_EQ(tools.PreviewBitmap.cacheKey(), key) << "reused";
    // The corner shows the background colour 0xFFF2F0E3 worked out in the Colors test.
    EXPECT_PIXEL_NEAR(first, 0, 0, QColor(242, 240, 227), 0);
    EXPECT_PIXEL_NEAR(first, 150, 100, kPhoto, 8);

    paint(b, QSize(300, 200));
    EXPECT_EQ(tools.LastImageRect, QRect(0, 0, 100, 200));
    paint(b, QSize(320, 200));
    // A new size renders the bitmap again at that size.
    EXPECT_EQ(tools.PreviewBitmap.size(), QSize(320, 200));

    const qint64 keyB = tools.PreviewBitmap.cacheKey();
    QResizeEvent resize(QSize(10, 10), QSize(20, 20));
    QCoreApplication::sendEvent(&tools, &resize);
    paint(b, QSize(320, 200));
    EXPECT_NE(tools.PreviewBitmap.cacheKey(), keyB) << "a resize of the form renders anew";
}

TEST_F(PhotoFixture, ScaledDrawingDividesBySomeZoom) {
    const QString image = phototest::MakePhoto(dir + "p.png", 100, 60, kPhoto);
    QImage img = Canvas(120, 80, Qt::black);
    QPainter p(&img);
    QRect size;
    // The zoom of 2.0 halves the 100 x 60 photo to 50 x 30 at (10, 10), so (59, 39) is its last
    // pixel and (60, 40) is background.
    EXPECT_EQ(DrawPhotoScaled(p, 2.0, 10, 10, QRect(0, 0, 120, 80), image, 0xFFFFFF, &size), 1);
    p.end();
    EXPECT_EQ(size, QRect(0, 0, 100, 60));
    EXPECT_PIXEL_NEAR(img, 10, 10, kPhoto, 2);
    EXPECT_PIXEL_NEAR(img, 59, 39, kPhoto, 2);
    EXPECT_PIXEL_NEAR(img, 60, 40, Qt::white, 0);
}
