// Every component sampling a JPEG may have, also those TurboJPEG's transform has no name for
// (4:1:1 turned a quarter is 1 x 4), turns right and back left: with whole edge blocks the
// coefficients come back as they were, else the picture is encoded anew close to the original.
// CMYK keeps its samples as stored, with an Adobe segment exactly where the original had one.
#include "photos/PhotoRotation.h"

#include "PhotoTestHelpers.h"
#include "SampledJpeg.h"

using phototest::JpegRead;
using phototest::PhotoFixture;
using phototest::ReadAll;
using phototest::ReadJpeg;
using phototest::SamplesImage;
using phototest::Sampling;
using phototest::WriteAll;

namespace {

using Factors = std::vector<std::pair<int, int>>;

struct Case {
    const char *name;
    Sampling sampling;
    Factors movedQuarter; // the factors after a quarter turn that moves the blocks
    Factors anewQuarter;  // after a quarter turn encoded anew
};

const std::vector<Case> &Cases() {
    static const std::vector<Case> cases = {
        {"4:4:4",
         {Sampling::YCbCr, {{1, 1}, {1, 1}, {1, 1}}},
         {{1, 1}, {1, 1}, {1, 1}},
         {{1, 1}, {1, 1}, {1, 1}}},
        {"4:2:2",
         {Sampling::YCbCr, {{2, 1}, {1, 1}, {1, 1}}},
         {{1, 2}, {1, 1}, {1, 1}},
         {{1, 2}, {1, 1}, {1, 1}}},
        {"4:4:0",
         {Sampling::YCbCr, {{1, 2}, {1, 1}, {1, 1}}},
         {{2, 1}, {1, 1}, {1, 1}},
         {{2, 1}, {1, 1}, {1, 1}}},
        {"4:2:0",
         {Sampling::YCbCr, {{2, 2}, {1, 1}, {1, 1}}},
         {{2, 2}, {1, 1}, {1, 1}},
         {{2, 2}, {1, 1}, {1, 1}}},
        {"4:1:1",
         {Sampling::YCbCr, {{4, 1}, {1, 1}, {1, 1}}},
         {{1, 4}, {1, 1}, {1, 1}},
         {{1, 2}, {1, 1}, {1, 1}}},
        {"1 x 4 (4:1:1 turned)",
         {Sampling::YCbCr, {{1, 4}, {1, 1}, {1, 1}}},
         {{4, 1}, {1, 1}, {1, 1}},
         {{4, 1}, {1, 1}, {1, 1}}},
        {"4:1:0",
         {Sampling::YCbCr, {{4, 2}, {1, 1}, {1, 1}}},
         {{2, 4}, {1, 1}, {1, 1}},
         {{2, 2}, {1, 1}, {1, 1}}},
        {"2 x 4",
         {Sampling::YCbCr, {{2, 4}, {1, 1}, {1, 1}}},
         {{4, 2}, {1, 1}, {1, 1}},
         {{2, 2}, {1, 1}, {1, 1}}},
        {"Cr at the luma's rate",
         {Sampling::YCbCr, {{2, 1}, {1, 1}, {2, 1}}},
         {{1, 2}, {1, 1}, {1, 2}},
         {{1, 1}, {1, 1}, {1, 1}}},
        {"grey", {Sampling::Grey, {{1, 1}}}, {{1, 1}}, {{1, 1}}},
        {"CMYK without an Adobe segment",
         {Sampling::Cmyk, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"CMYK with an Adobe segment",
         {Sampling::CmykWithAdobe, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"YCCK 4:2:0",
         {Sampling::Ycck, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}},
         {{2, 2}, {1, 1}, {1, 1}, {2, 2}},
         {{2, 2}, {1, 1}, {1, 1}, {2, 2}}},
        {"YCCK 4:1:1",
         {Sampling::Ycck, {{4, 1}, {1, 1}, {1, 1}, {4, 1}}},
         {{1, 4}, {1, 1}, {1, 1}, {1, 4}},
         {{1, 2}, {1, 1}, {1, 1}, {1, 2}}},
    };
    return cases;
}

// A turn and the one that undoes it.
struct RoundTrip {
    int there, back;
    const char *name;
};
constexpr RoundTrip kRoundTrips[] = {{1, 2, "right, then left"},
                                     {2, 1, "left, then right"},
                                     {3, 3, "180 twice"},
                                     {4, 4, "mirrored left-right twice"},
                                     {5, 5, "mirrored top-bottom twice"}};

// The photo turned in its file; what libjpeg then reads from it.
JpegRead Turned(const QString &photo, int operation) {
    EXPECT_EQ(RotateFlipPhotoWithBackup(photo, operation), PhotoRotationResult::Done);
    return ReadJpeg(ReadAll(photo));
}

} // namespace

TEST_F(PhotoFixture, EverySamplingWithWholeBlocksTurnsAndComesBackCoefficientForCoefficient) {
    // Whole blocks for every sampling here (32 x 16 pixels for 4:1:0), and not square.
    const int w = 96, h = 64;
    const QString photo = dir + "foto.jpg";
    for (const Case &c : Cases()) {
        const QByteArray original = phototest::SampledJpeg(w, h, c.sampling);
        const JpegRead before = ReadJpeg(original);
        ASSERT_TRUE(before.ok) << c.name;
        for (const RoundTrip &trip : kRoundTrips) {
            SCOPED_TRACE(std::string(c.name) + ", " + trip.name);
            WriteAll(photo, original);
            QFile::remove(PhotoBackupPath(photo));
            const JpegRead there = Turned(photo, trip.there);
            ASSERT_TRUE(there.ok);
            const bool quarter = trip.there <= 2;
            EXPECT_EQ(QSize(there.width, there.height), quarter ? QSize(h, w) : QSize(w, h));
            EXPECT_EQ(there.factors, quarter ? c.movedQuarter : before.factors);
            EXPECT_EQ(there.adobe, before.adobe);
            // A decoder's picture of the turned file is the original's, turned (up to the
            // rounding of chroma upsampling at block edges).
            const QImage expected = phototest::TurnedLikeThePhoto(SamplesImage(before), trip.there);
            EXPECT_GT(phototest::Psnr(SamplesImage(there), expected), 45.0);

            const JpegRead back = Turned(photo, trip.back);
            ASSERT_TRUE(back.ok);
            EXPECT_EQ(back.factors, before.factors);
            EXPECT_EQ(back.tables, before.tables);
            EXPECT_TRUE(back.coefficients == before.coefficients);
            EXPECT_EQ(back.samples, before.samples);
        }
    }
}

TEST_F(PhotoFixture, EverySamplingWithPartEdgeBlocksTurnsAnewAndBack) {
    // 70 x 50 leaves part blocks at the right and bottom edge for every sampling.
    const int w = 70, h = 50;
    const QString photo = dir + "foto.jpg";
    for (const Case &c : Cases()) {
        const QByteArray original = phototest::SampledJpeg(w, h, c.sampling);
        const JpegRead before = ReadJpeg(original);
        ASSERT_TRUE(before.ok) << c.name;
        for (const RoundTrip &trip : kRoundTrips) {
            SCOPED_TRACE(std::string(c.name) + ", " + trip.name);
            WriteAll(photo, original);
            QFile::remove(PhotoBackupPath(photo));
            const JpegRead there = Turned(photo, trip.there);
            ASSERT_TRUE(there.ok);
            const bool quarter = trip.there <= 2;
            EXPECT_EQ(QSize(there.width, there.height), quarter ? QSize(h, w) : QSize(w, h));
            if (quarter)
                EXPECT_EQ(there.factors, c.anewQuarter);
            // Plain CMYK stays plain: its samples as stored, no Adobe segment added to say
            // they are inverted.
            EXPECT_EQ(there.adobe, before.adobe);
            const QImage expected = phototest::TurnedLikeThePhoto(SamplesImage(before), trip.there);
            EXPECT_GT(phototest::Psnr(SamplesImage(there), expected), 33.0);

            const JpegRead back = Turned(photo, trip.back);
            ASSERT_TRUE(back.ok);
            EXPECT_EQ(QSize(back.width, back.height), QSize(w, h));
            EXPECT_EQ(back.adobe, before.adobe);
            EXPECT_GT(phototest::Psnr(SamplesImage(back), SamplesImage(before)), 36.0);
        }
    }
}

TEST_F(PhotoFixture, FourTurnsEncodedAnewKeepThePicture) {
    // Each turn of a 70 x 50 photo is encoded anew. With the accurate DCT four turns end at
    // 42-44 dB here; the fast one, decoding and encoding, ends at 30-31 dB.
    const struct {
        const char *name;
        Sampling sampling;
    } cases[] = {
        {"4:2:0", {Sampling::YCbCr, {{2, 2}, {1, 1}, {1, 1}}}},
        {"4:4:4", {Sampling::YCbCr, {{1, 1}, {1, 1}, {1, 1}}}},
        {"grey", {Sampling::Grey, {{1, 1}}}},
        {"CMYK", {Sampling::CmykWithAdobe, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    };
    const QString photo = dir + "foto.jpg";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = phototest::SampledJpeg(70, 50, c.sampling);
        WriteAll(photo, original);
        for (int turn = 0; turn < 4; ++turn)
            ASSERT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done);
        EXPECT_GT(phototest::Psnr(SamplesImage(ReadJpeg(ReadAll(photo))), SamplesImage(ReadJpeg(original))),
                  40.0);
    }
}
