// Scanning through the real helper program against SANE's own "test" backend: devices, the frame
// layouts a scanner can deliver, and the failures it can report.
#include "platform/scanner/ChildProcessScanner.h"
#include "platform/scanner/helper/ScanFrames.h"

#include "ScanTestSupport.h"
#include "TmpfsMount.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <cerrno>
#include <ostream>

using platform::ScanColorMode;
using platform::ScannerDevice;
using platform::ScanParameters;
using platform::ScanStatus;
using scantest::ScanFixture;

namespace {

ScanParameters At50(ScanColorMode mode, const QString &device = QStringLiteral("test:0")) {
    ScanParameters p;
    p.DeviceId = device;
    p.Mode = mode;
    p.Resolution = 50;
    return p;
}

// Every pixel of the image has this grey value in all channels.
bool Uniform(const QImage &image, int value) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *line = rgb.constScanLine(y);
        for (int i = 0; i < rgb.width() * 3; ++i)
            if (line[i] != value)
                return false;
    }
    return true;
}

} // namespace

TEST(SaneDevices, ListsTheConfiguredDevicesAndNoneWhenThereAreNone) {
    scantest::UseSaneTestBackend({"number_of_devices 2"});
    const auto scanner = scantest::HelperScanner();
    platform::DeviceSearch search = scanner->ListDevices(nullptr);
    ASSERT_EQ(search.Status, ScanStatus::Done) << search.Detail.toStdString();
    const QList<ScannerDevice> &devices = search.Devices;
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].Id, "test:0");
    EXPECT_EQ(devices[1].Id, "test:1");
    EXPECT_EQ(devices[0].Vendor, "Noname");
    EXPECT_EQ(devices[0].DisplayName(), devices[0].Vendor + ' ' + devices[0].Model + " (test:0)");

    // A new configuration takes effect at the next search: every search is a new helper.
    scantest::UseSaneWithoutScanners();
    search = scanner->ListDevices(nullptr);
    EXPECT_EQ(search.Status, ScanStatus::Done);
    EXPECT_TRUE(search.Devices.isEmpty());
}

TEST(SaneDevices, MissingHelperIsNamedWithItsPath) {
    const QString missing = testsupport::TestDir() + "no-such-helper";
    const auto scanner = scantest::HelperScanner(missing);
    const platform::DeviceSearch search = scanner->ListDevices(nullptr);
    EXPECT_EQ(search.Status, ScanStatus::HelperMissing);
    EXPECT_EQ(search.Detail, missing);
    const platform::ScanOutcome outcome =
        scanner->Acquire(At50(ScanColorMode::Gray), testsupport::TestDir() + "scan.png", nullptr);
    EXPECT_EQ(outcome.Status, ScanStatus::HelperMissing);
    EXPECT_EQ(outcome.Detail, missing);
}

struct LayoutCase {
    const char *name;
    ScanColorMode mode;
    QStringList conf;
    int width;
    int value; // the uniform value of the solid picture
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

class SaneLayouts : public ScanFixture, public ::testing::WithParamInterface<LayoutCase> {};

// Solid pictures show whether samples land in the right place at the right brightness: line art
// has a set bit for black, 16-bit samples keep their high byte, three-pass frames fill all three
// channels, padded lines (ppl-loss) are cut to the pixels.
TEST_P(SaneLayouts, SolidPictureReadsBackAsPngOfTheScannedSize) {
    const LayoutCase &c = GetParam();
    scantest::UseSaneTestBackend(c.conf);
    QDir().mkpath(dir + "out");
    const QString target = dir + "out/scan.jpeg"; // the format follows the content, not the name
    const auto outcome = scantest::HelperScanner()->Acquire(At50(c.mode), target, nullptr);
    ASSERT_EQ(outcome.Status, ScanStatus::Done) << outcome.Detail.toStdString();
    EXPECT_EQ(scantest::FormatOf(target), "png");
    EXPECT_EQ(scantest::Leftovers(dir + "out"), QStringList{"scan.jpeg"}); // the helper's folder is gone
    QImage image(target);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), scantest::kHeight50);
    EXPECT_TRUE(Uniform(image, c.value));
    EXPECT_EQ(image.format() == QImage::Format_Grayscale8, c.mode == ScanColorMode::Gray);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SaneLayouts,
    ::testing::Values(
        LayoutCase{
            "GrayWhite8", ScanColorMode::Gray, {"test-picture \"Solid white\""}, scantest::kWidth50, 255},
        LayoutCase{
            "GrayBlack8", ScanColorMode::Gray, {"test-picture \"Solid black\""}, scantest::kWidth50, 0},
        LayoutCase{"LineArtBlack",
                   ScanColorMode::Gray,
                   {"test-picture \"Solid black\"", "depth 1"},
                   scantest::kWidth50,
                   0},
        LayoutCase{"LineArtWhite",
                   ScanColorMode::Gray,
                   {"test-picture \"Solid white\"", "depth 1"},
                   scantest::kWidth50,
                   255},
        LayoutCase{"Gray16White",
                   ScanColorMode::Gray,
                   {"test-picture \"Solid white\"", "depth 16"},
                   scantest::kWidth50,
                   255},
        LayoutCase{
            "ColorWhite8", ScanColorMode::Color, {"test-picture \"Solid white\""}, scantest::kWidth50, 255},
        LayoutCase{"Color16White",
                   ScanColorMode::Color,
                   {"test-picture \"Solid white\"", "depth 16"},
                   scantest::kWidth50,
                   255},
        LayoutCase{"ThreePassWhite",
                   ScanColorMode::Color,
                   {"test-picture \"Solid white\"", "three-pass true", "three-pass-order GBR"},
                   scantest::kWidth50,
                   255},
        LayoutCase{"PaddedLines",
                   ScanColorMode::Color,
                   {"test-picture \"Solid white\"", "enable-test-options true", "ppl-loss 7"},
                   scantest::kWidth50 - 7,
                   255}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScanFixture, ColourPatternGivesAColourPicture) {
    scantest::UseSaneTestBackend();
    const QString target = dir + "scan.png";
    ASSERT_EQ(scantest::HelperScanner()->Acquire(At50(ScanColorMode::Color), target, nullptr).Status,
              ScanStatus::Done);
    const QImage image(target);
    ASSERT_EQ(image.size(), QSize(scantest::kWidth50, scantest::kHeight50));
    EXPECT_FALSE(image.isGrayscale());
}

TEST_F(ScanFixture, HandScannerWithoutKnownHeightStillGivesThePicture) {
    scantest::UseSaneTestBackend({"hand-scanner true"});
    const QString target = dir + "scan.png";
    const auto outcome = scantest::HelperScanner()->Acquire(At50(ScanColorMode::Gray), target, nullptr);
    ASSERT_EQ(outcome.Status, ScanStatus::Done) << outcome.Detail.toStdString();
    const QImage image(target);
    EXPECT_EQ(image.width(), 216); // the backend's fixed 11 cm
    EXPECT_GT(image.height(), 0);
}

struct FailureCase {
    const char *name;
    QStringList conf;
    const char *device;
    ScanStatus status;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class SaneFailures : public ScanFixture, public ::testing::WithParamInterface<FailureCase> {};

// Nothing is written on any failure: not the target, not a temporary beside it. Each scan ends
// within its time limit.
TEST_P(SaneFailures, ReportsTheOutcomeAndWritesNothing) {
    const FailureCase &c = GetParam();
    scantest::UseSaneTestBackend(c.conf);
    const QString target = dir + "out/scan.png";
    QDir().mkpath(dir + "out");
    QElapsedTimer clock;
    clock.start();
    const auto outcome =
        scantest::HelperScanner()->Acquire(At50(ScanColorMode::Color, c.device), target, nullptr);
    EXPECT_EQ(outcome.Status, c.status) << outcome.Detail.toStdString();
    EXPECT_LT(clock.elapsed(), scantest::kPerScanMs);
    EXPECT_EQ(scantest::Leftovers(dir + "out"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SaneFailures,
    ::testing::Values(FailureCase{"ReadError",
                                  {"enable-test-options true", "read-status-code \"SANE_STATUS_IO_ERROR\""},
                                  "test:0",
                                  ScanStatus::Failed},
                      FailureCase{"PaperJam",
                                  {"enable-test-options true", "read-status-code \"SANE_STATUS_JAMMED\""},
                                  "test:0",
                                  ScanStatus::Failed},
                      FailureCase{"CancelledOnTheDevice",
                                  {"enable-test-options true", "read-status-code \"SANE_STATUS_CANCELLED\""},
                                  "test:0",
                                  ScanStatus::Cancelled},
                      FailureCase{"UnknownDevice", {}, "test:9", ScanStatus::Failed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScanFixture, UnwritableTargetFailsAndWritesNothing) {
    scantest::UseSaneTestBackend();
    const QString target = dir + "missing-folder/scan.png";
    EXPECT_EQ(scantest::HelperScanner()->Acquire(At50(ScanColorMode::Color), target, nullptr).Status,
              ScanStatus::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir + "missing-folder"));
}

// Frames that do not describe a picture give none rather than reading past their data.
TEST(ScanFrames, InconsistentFramesGiveNoPicture) {
    using platform::ScanFrame;
    auto frame = [](ScanFrame::Kind kind, int depth, int ppl, int bpl, int bytes) {
        ScanFrame f;
        f.Format = kind;
        f.Depth = depth;
        f.PixelsPerLine = ppl;
        f.BytesPerLine = bpl;
        f.Data = QByteArray(bytes, '\x7f');
        return f;
    };
    EXPECT_TRUE(platform::ImageFromScanFrames({}).isNull());
    EXPECT_TRUE(platform::ImageFromScanFrames({frame(ScanFrame::Kind::Rgb, 8, 10, 20, 200)})
                    .isNull()); // line too short
    EXPECT_TRUE(
        platform::ImageFromScanFrames({frame(ScanFrame::Kind::Gray, 12, 10, 20, 200)}).isNull()); // depth
    EXPECT_TRUE(platform::ImageFromScanFrames({frame(ScanFrame::Kind::Gray, 8, 10, 10, 9)})
                    .isNull()); // no whole line
    EXPECT_TRUE(platform::ImageFromScanFrames({frame(ScanFrame::Kind::Red, 8, 10, 10, 100),
                                               frame(ScanFrame::Kind::Red, 8, 10, 10, 100),
                                               frame(ScanFrame::Kind::Blue, 8, 10, 10, 100)})
                    .isNull()); // a colour twice
    // Single-colour frames of different lengths: the picture has the lines all three hold.
    const QImage image = platform::ImageFromScanFrames({frame(ScanFrame::Kind::Blue, 8, 10, 10, 100),
                                                        frame(ScanFrame::Kind::Red, 8, 10, 10, 75),
                                                        frame(ScanFrame::Kind::Green, 8, 10, 10, 100)});
    EXPECT_EQ(image.size(), QSize(10, 7));
}

TEST_F(ScanFixture, AFullDiskFailsTheScanAndKeepsTheOldFile) {
    if (!testsupport::TmpfsMount::Allowed(dir + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    scantest::UseSaneTestBackend();
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const QString folder = dir + "disk/";
        const testsupport::TmpfsMount mount(folder, 512);
        ASSERT_TRUE(mount.Mounted());
        const QString target = mount.Put("scan.png", "an earlier scan");
        mount.FillLeaving(disk.freeBytes);
        // At 300 dpi the picture's file is larger than what is left while filling.
        ScanParameters at300 = At50(ScanColorMode::Color);
        at300.Resolution = 300;
        const auto outcome = scantest::HelperScanner()->Acquire(at300, target, nullptr);
        EXPECT_EQ(outcome.Status, ScanStatus::Failed);
        // The helper's own words give the reason.
        EXPECT_TRUE(outcome.Detail.endsWith(platform::SystemErrorText(ENOSPC))) << outcome.Detail.toStdString();
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "an earlier scan");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "scan.png"}));
    }
}
