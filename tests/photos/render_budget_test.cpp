// What a render is priced at before it starts, and the render-ahead window keeping within its
// memory budget: a progressive photo counts the whole coefficient image its decoder holds.
#include "photos/JpegRows.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"

#include "PhotoTestHelpers.h"


using phototest::PhotoFixture;

namespace {

// libjpeg's whole coefficient image of a 4:2:0 photo: 64 two-byte coefficients per 8 x 8 block
// of the luma, and of each of the two chroma planes at half size both ways.
qint64 CoefficientImage(int w, int h) {
    const auto blocks = [](int n, int multiple) {
        return ((n + 7) / 8 + multiple - 1) / multiple * multiple;
    };
    return qint64(blocks(w, 2)) * blocks(h, 2) * 128 +
           2 * qint64(blocks((w + 1) / 2, 1)) * blocks((h + 1) / 2, 1) * 128;
}

} // namespace

TEST_F(PhotoFixture, ProgressivePhotosArePricedByTheirCoefficientImage) {
    const QString baseline = phototest::MakePatternJpeg(dir + "baseline.jpg", 1600, 1200, false);
    const QString progressive = phototest::MakePatternJpeg(dir + "progressive.jpg", 1600, 1200, true);
    photos::JpegRowReader reader;
    ASSERT_TRUE(reader.Open(progressive));
    EXPECT_TRUE(reader.MultiScan());
    ASSERT_TRUE(photos::JpegRowReader().Open(baseline));

    const qint64 coefficients = CoefficientImage(1600, 1200);
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scaled" : "unscaled");
        const int limit = scaled ? 320 : -1;
        const qint64 base = photos::RenderRequest{baseline, limit, limit, true, {}}.Memory();
        const qint64 multi = photos::RenderRequest{progressive, limit, limit, true, {}}.Memory();
        EXPECT_GT(base, 0);
        EXPECT_GE(multi, coefficients) << "the progressive decoder's coefficient image";
        EXPECT_GE(multi - base, coefficients * 9 / 10);
        EXPECT_LT(multi - base, coefficients + coefficients / 4);
        // Without the coefficients, strips hold a few rows and bands, not the photo.
        EXPECT_LT(base, qint64(1600) * 1200 * 2);
    }
    // The title-page picture is priced the same way.
    EXPECT_GE(photos::RenderRequest::ToWidth(progressive, 300, false).Memory(), coefficients);
}

TEST_F(PhotoFixture, RenderAheadKeepsWithinItsBudget) {
    QList<photos::RenderRequest> requests;
    QList<QByteArray> expected;
    for (int i = 0; i < 6; ++i) {
        const QString path = phototest::MakePatternJpeg(dir + QString("p%1.jpg").arg(i), 400 + 8 * i, 300, true);
        requests.push_back({path, 200, 200, true, {}});
        expected << photos::EncodeCaptionedPicture(path, 200, 200, true, {}).jpeg;
    }
    qint64 largest = 0;
    for (const photos::RenderRequest &r : requests)
        largest = std::max(largest, r.Memory());

    struct Case {
        const char *name;
        qint64 budget;
        qint64 atLeast, atMost; // of the peak held
    };
    const Case cases[] = {
        {"one at a time below one photo's price", 1, largest / 2, largest},
        {"two at once", 2 * largest + largest / 2, 2 * largest * 3 / 4, 2 * largest + largest / 2},
        {"all at once", 100 * largest, 5 * largest * 3 / 4, 6 * largest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        photos::RenderAhead ahead(requests, 6, c.budget);
        for (int i = 0; i < requests.size(); ++i) {
            const auto picture = ahead.Take(requests.at(i));
            ASSERT_TRUE(picture.has_value()) << i;
            EXPECT_TRUE(picture->jpeg == expected.at(i)) << i;
        }
        EXPECT_EQ(ahead.Misses(), 0);
        EXPECT_GE(ahead.PeakHeld(), c.atLeast);
        EXPECT_LE(ahead.PeakHeld(), c.atMost);
    }
}
