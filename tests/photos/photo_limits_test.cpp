// Decompression bombs: tiny files whose headers claim 65000 x 65000 pixels are refused from the
// header, before anything is decoded, by every place that decodes a photo.
#include "photos/JpegRows.h"
#include "photos/PhotoDrawing.h"
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "photos/PhotoRotation.h"
#include "photos/RenderAhead.h"
#include "photos/ThumbnailCache.h"

#include "PhotoTestHelpers.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <functional>

using phototest::PhotoFixture;

namespace {

// A small JPEG whose frame header is made to claim width x height.
QByteArray ClaimingJpeg(bool progressive, int width, int height) {
    // A 16 x 16 picture of one colour keeps the file tiny; the test checks it stays under 2048
    // bytes.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(90, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // A progressive write emits an SOF2 frame header (FF C2) instead of baseline SOF0 (FF C0); the
    // marker is searched for below.
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(img));
    const qsizetype sof = bytes.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    // After the marker come a 2-byte length and a precision byte, then a big-endian height at +5
    // and width at +7, so 65000 = 0xFDE8 is stored as FD E8.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// One entry point that decodes photos, with a check that it turned the photo away.
struct Place {
    const char *name;
    // True when the place refused the photo as unreadable.
    std::function<bool(const QString &path, const QString &dir)> refuses;
};

std::vector<Place> DecodingPlaces() {
    return {
        {"header", [](const QString &p, const QString &) { return photos::ReadPhotoSize(p).isEmpty(); }},
        {"row reader", [](const QString &p, const QString &) { return !photos::JpegRowReader().Open(p); }},
        {"scaled decoding",
         [](const QString &p, const QString &) {
             return photos::LoadPhotoScaled(p, QSize(100, 100)).isNull();
         }},
        {"full decoding",
         [](const QString &p, const QString &) { return photos::LoadPhotoFull(p).isNull(); }},
        {"PDF album picture, scaled",
         [](const QString &p, const QString &) {
             // The sizes start at -1, and the scaled case also requires that a refusal leaves them
             // unwritten.
             double w = -1, h = -1;
             return RenderPhotoWithCaption(p, 900, 600, true, w, h, "", 0, true, 0, {}, "").isEmpty() &&
                    w == -1 && h == -1;
         }},
        {"PDF album picture, unscaled",
         [](const QString &p, const QString &) {
             double w = -1, h = -1;
             return RenderPhotoWithCaption(p, -1, -1, true, w, h, "", 0, true, 0, {}, "").isEmpty();
         }},
        {"PDF album picture rendered ahead",
         [](const QString &p, const QString &) {
             const photos::RenderRequest request{p, -1, -1, true, {}};
             // The scope queues a render-ahead request for the same photo, so the refusal is also
             // checked on that path.
             photos::RenderAheadScope ahead({request});
             double w = -1, h = -1;
             return RenderPhotoWithCaption(p, -1, -1, true, w, h, "", 0, true, 0, {}, "").isEmpty();
         }},
        {"whole-bitmap road",
         [](const QString &p, const QString &) {
             // The whole-bitmap path is forced explicitly so it is tested even where another path
             // would be chosen.
             return photos::EncodeCaptionedPicture(p, -1, -1, false, {}, photos::RenderPath::WholeBitmap)
                 .jpeg.isEmpty();
         }},
        {"title page photo",
         [](const QString &p, const QString &) {
             double w = -1, h = -1;
             return RenderPhotoToWidth(p, 9999999, false, w, h).isEmpty();
         }},
        {"HTML album picture",
         [](const QString &p, const QString &) {
             return photos::ComposeCaptionedPicture(p, 900, 600, true, {}).picture.isNull();
         }},
        {"thumbnail",
         [](const QString &p, const QString &d) {
             return MakeThumbnail(p, d + "thumb.bmp", d, 250, 250).isEmpty();
         }},
        {"preview",
         [](const QString &p, const QString &) {
             QImage canvas(200, 150, QImage::Format_RGB32);
             QPainter painter(&canvas);
             PhotoBoxResult result;
             DrawPhotoFitted(painter, QRect(0, 0, 200, 150), p, PhotoBoxStyle{}, &result);
             // The size starts non-empty, so an empty result proves the call reset it.
             QRect size(1, 1, 1, 1);
             DrawPhotoScaled(painter, 100, 0, 0, QRect(), p, -1, &size);
             return result.imageSize.isEmpty() && size.isEmpty();
         }},
        {"rotation",
         [](const QString &p, const QString &d) {
             // A refused rotation must also leave no output file behind.
             return !RotateFlipPhotoFile(p, 1, d + "rotated.jpg") && !QFile::exists(d + "rotated.jpg");
         }},
    };
}

} // namespace

TEST_F(PhotoFixture, BombsAreRefusedFromTheHeaderEverywhere) {
    for (const bool progressive : {false, true}) {
        const QString path = dir + (progressive ? "bomb-progressive.jpg" : "bomb-baseline.jpg");
        const QByteArray bomb = ClaimingJpeg(progressive, 65000, 65000);
        // Fewer than 2048 bytes claim 65000 x 65000, about 4.2 billion pixels.
        ASSERT_LT(bomb.size(), 2048);
        phototest::WriteAll(path, bomb);
        for (const Place &place : DecodingPlaces()) {
            SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + place.name);
            EXPECT_TRUE(place.refuses(path, dir));
        }
    }
}

TEST_F(PhotoFixture, PixelLimitIsTwoHundredFiftySixMegapixels) {
    struct Case {
        int width, height;
        bool allowed;
    };
    // The limit is 16384 * 16384 = 268435456 pixels. 16385 x 16384 = 268451840 is over it. 65000 x
    // 4129 = 268385000 is under it, while 65000 x 4130 = 268450000 is over it. 65500 x 1 shows
    // that a single wide side is allowed.
    const Case cases[] = {{16384, 16384, true},
                          {16385, 16384, false},
                          {65000, 4129, true},
                          {65000, 4130, false},
                          {65500, 1, true}};
    for (const Case &c : cases)
        for (const bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                         (progressive ? ", progressive" : ", baseline"));
            const QString path = dir + "claim.jpg";
            phototest::WriteAll(path, ClaimingJpeg(progressive, c.width, c.height));
            EXPECT_EQ(photos::PhotoSizeAllowed(QSize(c.width, c.height)), c.allowed);
            // A refused claim makes the size reader return an empty size, not the claimed one.
            EXPECT_EQ(photos::ReadPhotoSize(path), c.allowed ? QSize(c.width, c.height) : QSize());
            photos::JpegRowReader reader;
            // The row reader has to accept and refuse exactly the same sizes as the size check.
            EXPECT_EQ(reader.Open(path), c.allowed);
        }
}
