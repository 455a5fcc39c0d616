// Damaged JPEGs through both roads of the renderer: the strips take and refuse exactly the photos
// the whole-bitmap road (Qt's reader) takes and refuses, and write the same bytes when they take one.
#include "photos/PhotoRender.h"

#include "DamagedJpegs.h"
#include "PhotoTestHelpers.h"
#include "photos/PhotoImageIO.h"

#include <QBuffer>
#include <QImageWriter>

#include <functional>

using phototest::PhotoFixture;

namespace {

QImage Textured(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int(s >> 26) - 32;
            img.setPixel(x, y,
                         qRgb(qBound(0, 50 + 150 * x / w + noise, 255),
                              qBound(0, 70 + 140 * y / h + noise, 255),
                              qBound(0, 200 - 120 * (x + y) / (w + h) + noise, 255)));
        }
    return img;
}

QByteArray JpegBytes(bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(Textured(320, 240)));
    return bytes;
}

constexpr auto ScanStart = testsupport::JpegScanStart;

// The first stuffed FF 00 at or after the middle of the first scan, turned into marker `code`.
QByteArray MarkerInScan(QByteArray d, uchar code) {
    const qsizetype start = ScanStart(d);
    const qsizetype end = d.indexOf(QByteArray("\xFF\xDA", 2), start); // next scan, if progressive
    const qsizetype middle = start + ((end < 0 ? d.size() : end) - start) / 2;
    const qsizetype at = d.indexOf(QByteArray("\xFF\x00", 2), middle);
    EXPECT_GT(at, 0);
    d[at + 1] = char(code);
    return d;
}

// Scan data replaced from its start by bytes of a fixed pseudo-random sequence.
QByteArray GarbageAfterSos(QByteArray d) {
    quint32 s = 7;
    for (qsizetype i = ScanStart(d); i < d.size() - 2; ++i) {
        s = s * 1664525u + 1013904223u;
        d[i] = char(s >> 24);
    }
    return d;
}

// Entropy-coded bytes flipped where no marker can arise: the decoder meets bad codes only.
QByteArray FlippedBits(QByteArray d) {
    const qsizetype start = ScanStart(d);
    for (qsizetype i = start + 40; i < d.size() - 2; i += 97)
        if (uchar(d[i]) != 0xFF && uchar(d[i - 1]) != 0xFF && uchar(d[i]) != 0x7F)
            d[i] = char(uchar(d[i]) ^ 0x5A);
    return d;
}

struct Damage {
    const char *name;
    std::function<QByteArray(const QByteArray &)> apply;
};

std::vector<Damage> Damages() {
    const auto cutAt = [](double share) {
        return [share](const QByteArray &d) {
            const qsizetype start = ScanStart(d);
            return d.left(start + qsizetype((d.size() - start) * share));
        };
    };
    return {
        {"undamaged", [](const QByteArray &d) { return d; }},
        {"unknown marker in the scan", [](const QByteArray &d) { return MarkerInScan(d, 0x02); }},
        {"reserved marker in the scan", [](const QByteArray &d) { return MarkerInScan(d, 0xBF); }},
        {"JPG marker in the scan", [](const QByteArray &d) { return MarkerInScan(d, 0xC8); }},
        {"early end of image in the scan", [](const QByteArray &d) { return MarkerInScan(d, 0xD9); }},
        {"restart marker in the scan", [](const QByteArray &d) { return MarkerInScan(d, 0xD3); }},
        {"garbage after SOS", GarbageAfterSos},
        {"bad entropy codes", FlippedBits},
        {"header only", [](const QByteArray &d) { return d.left(ScanStart(d)); }},
        {"cut in the header", [](const QByteArray &d) { return d.left(ScanStart(d) / 2); }},
        {"cut after a tenth of the scan", cutAt(0.1)},
        {"cut in the middle of the scan", cutAt(0.5)},
        {"end of image missing", [](const QByteArray &d) { return d.left(d.size() - 2); }},
        {"zeros after a third",
         [](const QByteArray &d) { return d.left(d.size() / 3) + QByteArray(64, '\0'); }},
        {"garbage after the end", [](const QByteArray &d) { return d + QByteArray(100, '\x5A'); }},
        {"not a JPEG past its start",
         [](const QByteArray &) { return QByteArrayLiteral("\xFF\xD8\xFF\xE0 not a JPEG at all"); }},
    };
}

} // namespace

TEST_F(PhotoFixture, DamagedJpegsAreTakenOrRefusedAlikeOnBothRoads) {
    struct Size {
        const char *name;
        int maxWidth, maxHeight;
    };
    const Size sizes[] = {{"unscaled", -1, -1}, {"scaled", 100, 100}, {"reduced a little", 300, 300}};
    int refused = 0, taken = 0;
    for (const bool progressive : {false, true}) {
        const QByteArray good = JpegBytes(progressive);
        ASSERT_GT(ScanStart(good), 0);
        for (const Damage &damage : Damages()) {
            const QString path = dir + "damaged.jpg";
            phototest::WriteAll(path, damage.apply(good));
            for (const Size &size : sizes) {
                SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + damage.name + ", " +
                             size.name);
                const auto encode = [&](photos::RenderPath road) {
                    return photos::EncodeCaptionedPicture(path, size.maxWidth, size.maxHeight, true, {},
                                                          road);
                };
                const photos::EncodedPicture whole = encode(photos::RenderPath::WholeBitmap);
                const photos::EncodedPicture strips = encode(photos::RenderPath::Strips);
                EXPECT_EQ(strips.jpeg.isEmpty(), whole.jpeg.isEmpty()) << "same verdict";
                EXPECT_TRUE(strips.jpeg == whole.jpeg) << "same bytes";
                EXPECT_EQ(strips.source, whole.source);
                (whole.jpeg.isEmpty() ? refused : taken) += 1;
            }
        }
    }
    // The table holds both kinds of damage.
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, 0);
}

// Photos of every kind, cut short or with an end marker in their scan: libjpeg fills the missing
// rows with grey and only warns. Output takes neither, on either road; what holds all its pixels
// is taken, with the same bytes on both roads.
TEST_F(PhotoFixture, JpegsMissingPixelDataAreUnreadableOnBothRoads) {
    using testsupport::JpegKind;
    for (const JpegKind kind :
         {JpegKind::Baseline, JpegKind::Progressive, JpegKind::Cmyk, JpegKind::Arithmetic}) {
        const QByteArray good = testsupport::EncodeKindOfJpeg(kind, 240, 176);
        for (const testsupport::JpegDamage &damage : testsupport::JpegDamages()) {
            const QString path = dir + "photo.jpg";
            phototest::WriteAll(path, damage.apply(good));
            for (const int limit : {-1, 100}) {
                SCOPED_TRACE(std::string(testsupport::JpegKindName(kind)) + ", " + damage.name +
                             (limit < 0 ? ", unscaled" : ", scaled"));
                const auto encode = [&](photos::RenderPath road) {
                    return photos::EncodeCaptionedPicture(path, limit, limit, true, {}, road);
                };
                const photos::EncodedPicture whole = encode(photos::RenderPath::WholeBitmap);
                const photos::EncodedPicture strips = encode(photos::RenderPath::Strips);
                EXPECT_EQ(whole.jpeg.isEmpty(), damage.pixelsLost);
                EXPECT_EQ(strips.jpeg.isEmpty(), damage.pixelsLost);
                EXPECT_TRUE(strips.jpeg == whole.jpeg) << "same bytes";
                EXPECT_EQ(photos::PhotoPixelsIntact(path), !damage.pixelsLost);
                // The title page's picture, larger than the photo, takes the whole-bitmap road.
                EXPECT_EQ(photos::EncodePictureToWidth(path, 9999999, false).jpeg.isEmpty(),
                          damage.pixelsLost);
            }
        }
    }
}
