// WebP photos are reduced by libwebp while they are decoded: the same picture as Qt's reader
// decoding it whole and scaling it, within rounding, alpha kept; what it cannot do goes to Qt.
#include "photos/PhotoImageIO.h"
#include "photos/WebpScaledDecode.h"

#include "PhotoTestHelpers.h"

using phototest::PhotoFixture;

namespace {

// A smooth gradient keeps full-decode-then-scale and scale-while-decoding close enough to compare
// pixel by pixel. Red rises with x, green with y and blue stays at 90. With alpha, opacity falls
// from 255 at the left edge to 56 at x = 399 of 400.
QImage Gradient(int w, int h, bool alpha) {
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 90, alpha ? 255 - x * 200 / w : 255));
    return img;
}

} // namespace

TEST_F(PhotoFixture, WebpPhotosAreReducedWhileDecoded) {
    struct Case {
        const char *name;
        bool alpha;
        int quality; // 100: lossless
    };
    // These cases cover lossless and lossy encoding, and the alpha channel on the lossless path.
    for (const Case c :
         {Case{"lossless", false, 100}, Case{"lossy", false, 90}, Case{"lossless with alpha", true, 100}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "photo.webp";
        ASSERT_TRUE(Gradient(400, 300, c.alpha).save(path, "webp", c.quality));
        // 400 x 300 reduced to 100 x 75 is a quarter on each side, so the aspect ratio is
        // unchanged.
        const QImage reduced = photos::DecodeWebpScaled(path, QSize(100, 75));
        ASSERT_EQ(reduced.size(), QSize(100, 75));
        EXPECT_EQ(reduced.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The expectation is Qt's whole decode, in the reduced image's format, smoothly scaled to
        // the same size.
        const QImage expected = QImage(path)
                                    .convertToFormat(reduced.format())
                                    .scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The sampled points are the two corners, the centre and one interior point. Each channel
        // may differ by up to 6 for rounding.
        for (const QPoint p : {QPoint(0, 0), QPoint(50, 37), QPoint(99, 74), QPoint(20, 60)}) {
            const QRgb a = reduced.pixel(p), b = expected.pixel(p);
            EXPECT_NEAR(qRed(a), qRed(b), 6) << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(a), qGreen(b), 6) << p.x() << "," << p.y();
            EXPECT_NEAR(qBlue(a), qBlue(b), 6) << p.x() << "," << p.y();
            EXPECT_NEAR(qAlpha(a), qAlpha(b), 6) << p.x() << "," << p.y();
        }
        // The general loader must return exactly the image the WebP path produced.
        EXPECT_EQ(photos::LoadPhotoScaled(path, QSize(100, 75)), reduced)
            << "the photo readers take this road";
        // Enlarging is not libwebp's: Qt's reader decodes and QImage scales.
        EXPECT_TRUE(photos::DecodeWebpScaled(path, QSize(500, 300)).isNull());
        // Even though the WebP path refuses, the general loader still delivers the requested size.
        EXPECT_EQ(photos::LoadPhotoScaled(path, QSize(500, 300)).size(), QSize(500, 300));
    }
    // The file starts like a WebP container but holds no decodable picture.
    phototest::WriteAll(dir + "not.webp", "RIFF\x10\0\0\0WEBPVP8 garbage");
    EXPECT_TRUE(photos::DecodeWebpScaled(dir + "not.webp", QSize(10, 10)).isNull());
    // Neither path produces an image from it, and the fallback does not invent one.
    EXPECT_TRUE(photos::LoadPhotoScaled(dir + "not.webp", QSize(10, 10)).isNull());
}
