// The scan dialog end to end: the device choice, a scan through SANE's test backend, the JPEG in
// the temporary folder, rotations, the result buttons, and the paths that stop early.
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanDeviceDialog.h"
#include "photos/scan/ScanSession.h"
#include "platform/PaintBox.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "platform/scanner/ScanHelperProtocol.h"

#include "ScanTestSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <random>

using platform::ScanColorMode;
using scantest::ScanFixture;

namespace {

const QString kScanError = QString::fromUtf8("Wystąpił błąd podczas skanowania dokumentu!");

// Answers the device choice: the first test device, 50 dpi, in colour.
platform::ScriptedUi::ModalScript ChooseTestDevice(ScanColorMode mode = ScanColorMode::Color) {
    return [mode](QDialog *dialog) {
        auto *choice = qobject_cast<scan::ScanDeviceDialog *>(dialog);
        if (!choice)
            return int(QDialog::Rejected);
        choice->Choose(QStringLiteral("test:0"), 50, mode);
        choice->ButtonScan->click();
        return dialog->result();
    };
}

// Mean difference per sample of two pictures of one size, taken at a small size to leave out
// the noise of JPEG re-encoding.
double MeanDifference(const QImage &x, const QImage &y) {
    const QSize small(x.width() / 8, x.height() / 8);
    const QImage a = x.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
    const QImage b = y.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < a.height(); ++row)
        for (int i = 0; i < a.width() * 3; ++i)
            sum += std::abs(int(a.constScanLine(row)[i]) - int(b.constScanLine(row)[i]));
    return sum / (a.width() * a.height() * 3.0);
}

class ScanForm : public ScanFixture {
protected:
    void SetUp() override {
        ScanFixture::SetUp();
        form.ResultFile = scan::ResultMarker();
    }
    bool ResultControlsVisible() const {
        return !form.AdvGroupBoxObrot->isHidden() && !form.SpeedButtonZatwierdz->isHidden();
    }
    platform::ScopedScriptedUi ui;
    TFormSkanuj form;
};

} // namespace

TEST_F(ScanForm, ScanBecomesAJpegInTheTemporaryFolderAndTheRawScanIsDeleted) {
    scantest::UseSaneTestBackend();
    ui->AnswerModal(ChooseTestDevice());
    EXPECT_FALSE(ResultControlsVisible());
    form.Button3->click();

    EXPECT_TRUE(ui->Messages().isEmpty()) << ui->Messages().join('|').toStdString();
    ASSERT_TRUE(ui->AllAnswersUsed());
    const QFileInfo result(form.ResultFile);
    EXPECT_EQ(result.absolutePath(), QDir(G().TempFolder).absolutePath());
    EXPECT_TRUE(result.fileName().contains(
        QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.jpeg$")))
        << result.fileName().toStdString();
    EXPECT_EQ(scantest::FormatOf(form.ResultFile), "jpeg");
    EXPECT_EQ(QImage(form.ResultFile).size(), QSize(scantest::kWidth50, scantest::kHeight50));
    // Only the JPEG is left: the raw scan went once its copy read back.
    EXPECT_EQ(TempFiles(), QStringList{result.fileName()});
    EXPECT_TRUE(ResultControlsVisible());
    EXPECT_TRUE(form.Session().CanAccept());
    // The device choice remembers the device for the next scan.
    EXPECT_EQ(form.DeviceChoice->Parameters().DeviceId, "test:0");
}

TEST_F(ScanForm, LineArtScanStillGivesAJpeg) {
    scantest::UseSaneTestBackend({"depth 1", "test-picture \"Grid\""});
    ui->AnswerModal(ChooseTestDevice(ScanColorMode::Gray));
    form.Button3Click();
    ASSERT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(scantest::FormatOf(form.ResultFile), "jpeg");
}

// A scanner that delivers a fixed picture as a bitmap file.
class BitmapScanner : public platform::Scanner {
public:
    platform::DeviceSearch ListDevices(const std::atomic_bool *) override {
        return {platform::ScanStatus::Done, false, {{"test:0", "Bitmap", "Scanner", "flatbed"}}, {}};
    }
    platform::ScanOutcome Acquire(const platform::ScanParameters &, const QString &target,
                                  const std::atomic_bool *, const platform::ScanProgress &) override {
        const bool saved = testsupport::MakeTestImage(120, 80).save(target, "BMP");
        return {saved ? platform::ScanStatus::Done : platform::ScanStatus::Failed, {}};
    }
};

TEST_F(ScanForm, RotatingTwiceRightThenHalfTurnGivesTheStartingPictureEachStepInANewFile) {
    auto previous = platform::Scanner::Install(std::make_unique<BitmapScanner>());
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    platform::Scanner::Install(std::move(previous));
    ASSERT_TRUE(form.Session().CanAccept());
    EXPECT_EQ(scantest::FormatOf(form.ResultFile), "jpeg"); // a bitmap scan still gives a JPEG
    const QImage start(form.ResultFile);
    ASSERT_EQ(start.size(), QSize(120, 80));
    QStringList seen{form.ResultFile};
    for (QToolButton *b : {form.SpeedButton1, form.SpeedButton1, form.SpeedButton3}) {
        b->click();
        EXPECT_FALSE(seen.contains(form.ResultFile));
        seen << form.ResultFile;
        EXPECT_EQ(TempFiles(),
                  QStringList{QFileInfo(form.ResultFile).fileName()}); // the JPEG it started from is gone
    }
    // Same orientation: the re-encodings differ only by JPEG noise, far less than from a turn.
    const QImage end(form.ResultFile);
    ASSERT_EQ(end.size(), start.size());
    EXPECT_LT(MeanDifference(start, end) * 4, MeanDifference(start, end.mirrored(true, true)));
    EXPECT_LT(MeanDifference(start, end) * 4, MeanDifference(start, end.mirrored(true, false)));
    EXPECT_LT(MeanDifference(start, end) * 4, MeanDifference(start, end.mirrored(false, true)));

    form.SpeedButton2->click(); // a quarter turn left
    EXPECT_EQ(QImage(form.ResultFile).size(), start.size().transposed());
}

TEST_F(ScanForm, NoScannerSaysSoAndChangesNothing) {
    scantest::UseSaneWithoutScanners();
    form.Button3->click();
    EXPECT_EQ(ui->Messages(), QStringList{QString::fromUtf8(
                                  "Nie znaleziono skanera: sprawdź, czy jest podłączony i włączony.")});
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_FALSE(ResultControlsVisible());
    EXPECT_TRUE(TempFiles().isEmpty());
    for (const auto &shown : ui->History())
        EXPECT_NE(shown.kind, "modal"); // no device to choose from
}

TEST_F(ScanForm, MissingHelperNamesTheProgramAndWhereItWasLookedFor) {
    platform::Scanner::Install(scantest::HelperScanner(dir + "no-such-helper"));
    form.Button3->click();
    const QStringList lines = ui->Messages().value(0).split(u'\n');
    ASSERT_EQ(lines.size(), 3) << ui->Messages().join('|').toStdString();
    // The first line says what cannot be done and which program is missing; the folder follows.
    EXPECT_EQ(
        lines[0],
        QString::fromUtf8(
            "Nie można skanować: brak programu „vellumo-scan”, przez który Vellumo obsługuje skanery."));
    EXPECT_EQ(lines[1],
              QString::fromUtf8("Szukano go w folderze programu: ") + platform::ProgramFolderPath());
    EXPECT_EQ(lines[2], QString::fromUtf8("Zainstaluj Vellumo ponownie, aby go przywrócić."));
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ScanForm, CancellingTheDeviceChoiceShowsNothingAndKeepsTheEarlierScan) {
    scantest::UseSaneTestBackend();
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    const QString first = form.ResultFile;
    ASSERT_TRUE(form.Session().CanAccept());

    ui->ClearHistory();
    form.Button3Click(); // no answer queued: the choice is cancelled
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, first);
    EXPECT_TRUE(ResultControlsVisible());
    EXPECT_EQ(TempFiles(), QStringList{QFileInfo(first).fileName()});
}

TEST_F(ScanForm, DeviceErrorShowsTheScanErrorAndKeepsTheResult) {
    scantest::UseSaneTestBackend({"enable-test-options true", "read-status-code \"SANE_STATUS_IO_ERROR\""});
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    EXPECT_EQ(ui->Messages(), QStringList{kScanError});
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ScanForm, CancelOnTheDeviceShowsNothing) {
    scantest::UseSaneTestBackend({"enable-test-options true", "read-status-code \"SANE_STATUS_CANCELLED\""});
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_FALSE(ResultControlsVisible());
}

// A scanner that runs until it is told to stop.
class EndlessScanner : public platform::Scanner {
public:
    platform::DeviceSearch ListDevices(const std::atomic_bool *) override {
        return {platform::ScanStatus::Done, false, {{"test:0", "Slow", "Scanner", "flatbed"}}, {}};
    }
    platform::ScanOutcome Acquire(const platform::ScanParameters &, const QString &,
                                  const std::atomic_bool *cancel, const platform::ScanProgress &) override {
        while (!cancel->load())
            QThread::msleep(5);
        return {platform::ScanStatus::Cancelled, {}};
    }
};

TEST_F(ScanForm, PrzerwijStopsARunningScanWhichRefusesToCloseMeanwhile) {
    auto previous = platform::Scanner::Install(std::make_unique<EndlessScanner>());
    ui->AnswerModal(ChooseTestDevice());
    bool wasScanning = false, closeRefused = false, buttonsBusy = false;
    QTimer::singleShot(100, &form, [&] {
        wasScanning = form.Scanning();
        form.reject(); // Esc while scanning
        QCloseEvent close;
        QCoreApplication::sendEvent(&form, &close);
        closeRefused = form.Scanning() && !close.isAccepted();
        buttonsBusy =
            !form.Button1->isEnabled() && !form.Button3->isEnabled() && !form.ButtonPrzerwij->isHidden();
        form.ButtonPrzerwij->click();
    });
    form.Button3Click();
    platform::Scanner::Install(std::move(previous));
    EXPECT_TRUE(wasScanning);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(buttonsBusy);
    EXPECT_FALSE(form.Scanning());
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_TRUE(form.ButtonPrzerwij->isHidden());
}

TEST_F(ScanForm, ResultButtonsWithTheMarkerDoNothingAndAcceptEndsWithCancel) {
    // As after an earlier showing: the controls are visible while ResultFile holds the marker.
    scantest::UseSaneTestBackend();
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    ASSERT_TRUE(ResultControlsVisible());
    form.ResultFile = scan::ResultMarker();
    const QStringList before = TempFiles();
    form.SpeedButton1->click();
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_EQ(TempFiles(), before);
    form.SpeedButtonZatwierdz->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(ScanForm, PreviewPaintsTheScan) {
    scantest::UseSaneTestBackend({"test-picture \"Solid black\""});
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    form.PaintBoxGlowneZdjecie->resize(320, 320);
    const QImage shot = form.PaintBoxGlowneZdjecie->grab().toImage();
    // The background colour around and the black scan at the top, inside the margin and the mat.
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(242, 240, 227));
    EXPECT_LE(qGray(shot.pixel(160, 40)), 8);
}

// Whatever the helper does, the dialog comes back within its limits and can then be closed.
class ScanFormWithHelper : public ScanForm {
protected:
    // After a scan: nothing runs any more, the stop button is gone and the dialog can be closed.
    void ExpectIdleAndClosable() {
        EXPECT_FALSE(form.Scanning());
        EXPECT_TRUE(form.Button1->isEnabled());
        EXPECT_TRUE(form.Button3->isEnabled());
        EXPECT_TRUE(form.ButtonPrzerwij->isHidden());
        form.setResult(-1);
        form.reject();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    // Presses "Przerwij" after the delay, unless the scan is over by then.
    void PressPrzerwijAfter(int ms) {
        stopTimer.setSingleShot(true);
        stopTimer.setInterval(ms);
        QObject::disconnect(&stopTimer, nullptr, nullptr, nullptr);
        QObject::connect(&stopTimer, &QTimer::timeout, &form, [this] {
            if (form.Scanning())
                form.ButtonPrzerwij->click();
        });
        stopTimer.start();
    }
    QTimer stopTimer;
};

// A helper that finds a device, then scans forever, deaf to the request to stop.
const QByteArray kScanThatHangs = "if [ \"$1\" = list ]; then printf "
                                  "'device\\ttest:0\\tNoname\\tdeaf\\tvirtual device\\noutcome\\tdone\\n'; "
                                  "exit 0; fi\n"
                                  "printf 'progress\\t5\\n'; trap '' TERM; exec sleep 30";

TEST_F(ScanFormWithHelper, PrzerwijEndsAHelperThatIgnoresItWithinTheStopTime) {
    platform::Scanner::Install(scantest::HelperScanner(scantest::FakeHelper(dir, "deaf", kScanThatHangs)));
    ui->AnswerModal(ChooseTestDevice());
    PressPrzerwijAfter(200);
    QElapsedTimer clock;
    clock.start();
    form.Button3Click();
    EXPECT_LT(clock.elapsed(), 200 + scantest::TestLimits().StopMs + 1500);
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_EQ(scantest::Leftovers(G().TempFolder), QStringList());
    ExpectIdleAndClosable();
}

TEST_F(ScanFormWithHelper, StatusFollowsTheRealScanUntilPrzerwijEndsIt) {
    // About 1.6 s: 200 mm square, the backend waiting 0.2 s after each 64 KB.
    scantest::UseSaneTestBackend({"enable-test-options true", "read-delay true", "read-delay-duration 200000",
                                  "br_x 200.0", "br_y 200.0"});
    auto *recorder = new scantest::StopRecorder;
    platform::Scanner::Install(std::unique_ptr<platform::Scanner>(recorder));
    ui->AnswerModal(ChooseTestDevice());
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        const QRegularExpression percent(QString::fromUtf8("^Skanowanie… [0-9]+%$"));
        if (form.Scanning() && percent.match(form.LabelInfo->text()).hasMatch() && shown.isEmpty()) {
            shown = form.LabelInfo->text();
            form.ButtonPrzerwij->click();
        }
    });
    watch.start(10);
    QElapsedTimer clock;
    clock.start();
    form.Button3Click();
    watch.stop();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LT(clock.elapsed(), scantest::TestLimits().StopMs + 1500);
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker()); // stopped, not run to its end
    // by the helper itself, at the device
    EXPECT_EQ(recorder->Stopped(), QStringList{platform::scanhelper::kStopped});
    EXPECT_EQ(scantest::Leftovers(G().TempFolder), QStringList());
    ExpectIdleAndClosable();
}

TEST_F(ScanFormWithHelper, HelperThatCrashesMidScanShowsTheScanErrorAndLeavesNothing) {
    const QByteArray crashes =
        "if [ \"$1\" = list ]; then printf 'device\\ttest:0\\tNoname\\tcrash\\tvirtual device\\n"
        "outcome\\tdone\\n'; exit 0; fi\n"
        "printf 'progress\\t50\\n'; printf 'half a picture' > \"$5\"; kill -SEGV $$";
    platform::Scanner::Install(scantest::HelperScanner(scantest::FakeHelper(dir, "crashes", crashes)));
    ui->AnswerModal(ChooseTestDevice());
    form.Button3Click();
    EXPECT_EQ(ui->Messages(), QStringList{kScanError});
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_EQ(scantest::Leftovers(G().TempFolder), QStringList());
    ExpectIdleAndClosable();
}

TEST_F(ScanFormWithHelper, SearchThatFindsNothingInTimeSaysSo) {
    platform::ScanTimeLimits limits = scantest::TestLimits();
    limits.SearchMs = 300;
    platform::Scanner::Install(
        scantest::HelperScanner(scantest::FakeHelper(dir, "mute", "trap '' TERM; exec sleep 30"), limits));
    form.Button3Click();
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Nie znaleziono skanera: szukanie urządzeń trwało zbyt długo.")});
    ExpectIdleAndClosable();
}

TEST_F(ScanFormWithHelper, PrzerwijDuringTheSearchShowsNothing) {
    platform::Scanner::Install(
        scantest::HelperScanner(scantest::FakeHelper(dir, "mute", "trap '' TERM; exec sleep 30")));
    PressPrzerwijAfter(100);
    form.Button3Click();
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_TRUE(ui->AllAnswersUsed());
    ExpectIdleAndClosable();
}

TEST_F(ScanFormWithHelper, PrzerwijDuringTheSearchOffersTheDevicesFoundSoFar) {
    // One device at once, a second one as its answer to the stop, then the search ends. Like the
    // real helper it takes its stop signal itself: the program starts it with the signal blocked.
    const QByteArray search = "exec python3 -c '\n"
                              "import signal, sys, time\n"
                              "def stop(*_):\n"
                              "    print(\"device\\ttest:1\\tNoname\\tfar\\tvirtual device\\n\"\n"
                              "          \"outcome\\tcancelled\", flush=True)\n"
                              "    sys.exit(0)\n"
                              "signal.signal(signal.SIGTERM, stop)\n"
                              "print(\"device\\ttest:0\\tNoname\\tnear\\tvirtual device\", flush=True)\n"
                              "signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM})\n"
                              "time.sleep(30)'";
    platform::Scanner::Install(scantest::HelperScanner(scantest::FakeHelper(dir, "slow-search", search)));
    QStringList offered;
    ui->AnswerModal([&offered](QDialog *dialog) {
        auto *choice = qobject_cast<scan::ScanDeviceDialog *>(dialog);
        for (int i = 0; choice && i < choice->ComboDevice->count(); ++i)
            offered << choice->ComboDevice->itemData(i).toString();
        return int(QDialog::Rejected);
    });
    PressPrzerwijAfter(300);
    form.Button3Click();
    EXPECT_EQ(offered, (QStringList{"test:0", "test:1"}));
    EXPECT_TRUE(ui->AllAnswersUsed());
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    ExpectIdleAndClosable();
}

// Hundreds of failed or stopped scans through the real helper in a row: each ends in time, shows
// the error message only for a failure, leaves no raw scan, and the dialog can be closed after it.
// Every helper that "Przerwij" stopped stopped itself; none had to be killed or died of the signal.
TEST_F(ScanFormWithHelper, HundredsOfFailedAndStoppedScansAllEnd) {
    // About 0.1 s: the backend waits 40 ms after each 64 KB it delivers.
    const QStringList slow{"enable-test-options true", "read-delay true", "read-delay-duration 40000"};
    auto *recorder = new scantest::StopRecorder;
    platform::Scanner::Install(std::unique_ptr<platform::Scanner>(recorder));
    std::mt19937 random(20261212);
    for (int i = 0; i < 240; ++i) {
        SCOPED_TRACE(i);
        ui->ClearHistory();
        const int kind = i % 3;
        if (kind == 0)
            scantest::UseSaneTestBackend(
                {"enable-test-options true", "read-status-code \"SANE_STATUS_IO_ERROR\""});
        else if (kind == 1)
            scantest::UseSaneTestBackend(
                {"enable-test-options true", "read-status-code \"SANE_STATUS_JAMMED\""});
        else
            scantest::UseSaneTestBackend(slow);
        ui->AnswerModal(ChooseTestDevice());
        if (kind == 2)
            PressPrzerwijAfter(std::uniform_int_distribution<int>(0, 120)(random));
        QElapsedTimer clock;
        clock.start();
        form.Button3Click();
        stopTimer.stop();
        ASSERT_LT(clock.elapsed(), 2 * scantest::kPerScanMs);
        if (kind != 2)
            EXPECT_EQ(ui->Messages(), QStringList{kScanError});
        else
            EXPECT_TRUE(ui->Messages().isEmpty()) << ui->Messages().join('|').toStdString();
        // Only finished scans (a stop that came too late) leave their JPEG.
        for (const QString &name : scantest::Leftovers(G().TempFolder)) {
            EXPECT_TRUE(name.endsWith(".jpeg")) << name.toStdString();
            QFile::remove(G().TempFolder + name);
        }
        ExpectIdleAndClosable();
        if (HasFailure())
            break;
    }
    // Empty: stopped before its helper was started.
    const QStringList stopped = recorder->Stopped();
    EXPECT_GT(stopped.count(platform::scanhelper::kStopped), 20);
    EXPECT_EQ(stopped.count(platform::scanhelper::kStopped) + stopped.count(QString()), stopped.size())
        << stopped.join('|').toStdString();
}
