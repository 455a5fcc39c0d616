// A scan keeps the resolution the device scanned at: in the helper's PNG, in the dialog's JPEG, after
// a turn, and in the copy kept for the album, so programs that size pictures by it show the paper's
// own size.
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanDeviceDialog.h"
#include "photos/scan/ScanHandOff.h"
#include "platform/Ui.h"
#include "platform/scanner/ChildProcessScanner.h"

#include "ScanTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QtEndian>

#include <cmath>
#include <ostream>

using scantest::ScanFixture;

namespace {

struct Density {
    double X = 0, Y = 0; // dots per inch; 0 when the file does not say
    friend bool operator==(const Density &, const Density &) = default;
};

std::ostream &operator<<(std::ostream &os, const Density &d) {
    return os << d.X << " x " << d.Y << " dpi";
}

QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pHYs chunk of a PNG file, in whole dots per inch.
Density PngDensity(const QString &path) {
    const QByteArray png = Bytes(path);
    const qsizetype at = png.indexOf("pHYs");
    if (at < 0 || at + 13 > png.size() || png[at + 12] != 1) // unit 1: metres
        return {};
    const auto *p = reinterpret_cast<const uchar *>(png.constData() + at + 4);
    return {std::round(qFromBigEndian<quint32>(p) * 0.0254),
            std::round(qFromBigEndian<quint32>(p + 4) * 0.0254)};
}

// The density of a JPEG file's JFIF segment, in dots per inch.
Density JpegDensity(const QString &path) {
    const QByteArray jpeg = Bytes(path);
    const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
    if (at < 0 || at + 12 > jpeg.size())
        return {};
    const auto *p = reinterpret_cast<const uchar *>(jpeg.constData() + at + 7);
    const double perInch = p[0] == 1 ? 1 : p[0] == 2 ? 2.54 : 0; // unit 1: inches, 2: centimetres
    return {std::round(qFromBigEndian<quint16>(p + 1) * perInch),
            std::round(qFromBigEndian<quint16>(p + 3) * perInch)};
}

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
