// A scan keeps the resolution the device scanned at: in the helper's PNG, in the dialog's JPEG, after
// a turn, and in the copy kept for the album, so programs that size pictures by it show the paper's
// own size.
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanDeviceDialog.h"
#include "photos/scan/ScanHandOff.h"
#include "platform/Ui.h"
#include "platform/scanner/ChildProcessScanner.h"

#include "../FileDensity.h"
#include "ScanTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QtEndian>

#include <cmath>
#include <ostream>

using scantest::ScanFixture;

namespace {

using phototest::Density;
using phototest::JpegDensity;
using phototest::PngDensity;

struct ResolutionCase {
    int asked;
    int scanned; // what the device scans at: the test backend goes up to 1200 dpi
};

void PrintTo(const ResolutionCase &c, std::ostream *os) {
    *os << c.asked << " dpi";
}

class ScanResolution : public ScanFixture, public ::testing::WithParamInterface<ResolutionCase> {
protected:
    void SetUp() override {
        ScanFixture::SetUp();
        // 10 mm square keeps even a 1200 dpi scan small.
        scantest::UseSaneTestBackend({"br_x 10.0", "br_y 10.0"});
    }
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_P(ScanResolution, HelperPngAndAlbumJpegSayTheScannedResolution) {
    const ResolutionCase &c = GetParam();
    const Density scanned{double(c.scanned), double(c.scanned)};
    const int side = int(10 / 25.4 * c.scanned); // pixels of 10 mm

    platform::ScanParameters parameters;
    parameters.DeviceId = QStringLiteral("test:0");
    parameters.Resolution = c.asked;
    const QString png = dir + "helper.png";
    const auto outcome = scantest::HelperScanner()->Acquire(parameters, png, nullptr);
    ASSERT_EQ(outcome.Status, platform::ScanStatus::Done) << outcome.Detail.toStdString();
    EXPECT_NEAR(QImage(png).width(), side, 1);
    EXPECT_EQ(PngDensity(png), scanned);

    // Through the dialog: scan, turn a quarter, add to the album, keep it in the documents folder.
    TFormSkanuj form;
    ui->AnswerModal([](QDialog *dialog) {
        auto *scanForm = qobject_cast<TFormSkanuj *>(dialog);
        if (!scanForm)
            return int(QDialog::Rejected);
        scanForm->Button3->click();
        scanForm->SpeedButton1->click();
        scanForm->SpeedButtonZatwierdz->click();
        return dialog->result();
    });
    ui->AnswerModal([&c](QDialog *dialog) {
        auto *choice = qobject_cast<scan::ScanDeviceDialog *>(dialog);
        if (!choice)
            return int(QDialog::Rejected);
        choice->Choose(QStringLiteral("test:0"), c.asked, platform::ScanColorMode::Color);
        choice->ButtonScan->click();
        return dialog->result();
    });
    ui->AnswerPath(G().DocumentsFolder + "album-scan.jpg");
    const QString kept = scan::RunScanCommand(form, {});
    ASSERT_FALSE(kept.isEmpty()) << ui->Messages().join('|').toStdString();
    EXPECT_EQ(scantest::FormatOf(kept), "jpeg");
    EXPECT_NEAR(QImage(kept).height(), side, 1);
    EXPECT_EQ(JpegDensity(kept), scanned);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScanResolution,
                         ::testing::Values(ResolutionCase{75, 75}, ResolutionCase{300, 300},
                                           ResolutionCase{600, 600}, ResolutionCase{2400, 1200}),
                         [](const auto &info) { return "Asked" + std::to_string(info.param.asked); });
