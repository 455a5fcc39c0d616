// The main window's "Skaner" command: the dialog, where to keep the scan, the copy there and the
// photo handed to the album.
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanHandOff.h"
#include "photos/scan/ScanSession.h"
#include "platform/Ui.h"

#include "ScanTestSupport.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QRandomGenerator>

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using scantest::ScanFixture;

namespace {

// The scanner of these tests: a small picture written straight into the target.
scan::AcquireResult ScanSmallPicture(const QString &target) {
    // Done only if Qt manages to write the 60×40 PNG; otherwise the dialog sees a failed scan.
    return testsupport::MakeTestImage(60, 40).save(target, "PNG") ? scan::AcquireResult::Done
                                                                  : scan::AcquireResult::Failed;
}

// Answers the scan dialog: scan once, then press the given button.
platform::ScriptedUi::ModalScript ScanThenPress(bool accept) {
    // Stands in for the dialog's modal loop. Button3 scans once, then the chosen button closes the
    // dialog.
    return [accept](QDialog *dialog) {
        auto *form = qobject_cast<TFormSkanuj *>(dialog);
        // Any other dialog answers Rejected, so a wrong dialog counts as cancelled rather than
        // crashing the test.
        if (!form)
            return int(QDialog::Rejected);
        form->Button3->click();
        (accept ? form->SpeedButtonZatwierdz : form->Button1)->click();
        // Returning the dialog's own result, rather than a fixed code, leaves it to the buttons'
        // handlers what the command sees.
        return dialog->result();
    };
}

QByteArray Bytes(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScanHandOff : public ScanFixture {
protected:
    void SetUp() override {
        ScanFixture::SetUp();
        form.Acquire = ScanSmallPicture;
        // A stale value, so the tests can show the command puts the marker into ResultFile before
        // the dialog runs (see DialogEndedWithoutAScanAddsNothing).
        form.ResultFile = QStringLiteral("left from before");
    }
    QString Run() {
        // Each path handed to the album is recorded, so every failing path can check that nothing
        // was appended.
        return scan::RunScanCommand(form, [this](const QString &path) { appended << path; });
    }
    // Answers are queued and used in order: the dialog, then the save path, then the replace
    // question. With no path queued, the save dialog counts as cancelled.
    platform::ScopedScriptedUi ui;
    TFormSkanuj form;
    QStringList appended;
};

} // namespace

TEST_F(ScanHandOff, AcceptedScanIsCopiedWhereTheUserSaysAndAppended) {
    ui->AnswerModal(ScanThenPress(true));
    // The typed name has no extension, so the command adds ".jpg": "skan łąka" becomes "skan
    // łąka.jpg". The Polish letters check that the path survives encoding.
    const QString chosen = G().DocumentsFolder + QString::fromUtf8("skan łąka"); // typed without extension
    ui->AnswerPath(chosen);
    const QString kept = Run();

    EXPECT_EQ(kept, chosen + ".jpg");
    EXPECT_EQ(appended, QStringList{kept});
    EXPECT_TRUE(ui->Messages().isEmpty());
    // The dialog got the marker, then the new scan; the scan stays in the temporary folder.
    EXPECT_NE(form.ResultFile, scan::ResultMarker());
    EXPECT_TRUE(QFileInfo::exists(form.ResultFile));
    // The saved copy matches, byte for byte, the scan left in the temporary folder.
    EXPECT_EQ(Bytes(kept), Bytes(form.ResultFile));
    EXPECT_EQ(scantest::FormatOf(kept), "jpeg");
    const auto &history = ui->History();
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[0].kind, "modal");
    EXPECT_EQ(history[0].caption, "Skanowanie dokumentu");
    EXPECT_EQ(history[1].kind, "save");
    EXPECT_EQ(history[1].caption, "Zapisz zeskanowany dokument do pliku");
    EXPECT_EQ(history[1].filter, QString::fromUtf8("Zdjęcia JPEG (*.jpg *.jpeg)")); // the dialog's own words
}

TEST_F(ScanHandOff, ZamknijAfterAScanAddsNothing) {
    ui->AnswerModal(ScanThenPress(false));
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_TRUE(appended.isEmpty());
    EXPECT_TRUE(ui->AllAnswersUsed());
    for (const auto &shown : ui->History())
        EXPECT_NE(shown.kind, "save");
}

TEST_F(ScanHandOff, DialogEndedWithoutAScanAddsNothing) {
    // "Dołącz do albumu" with only the marker in ResultFile ends with cancel.
    ui->AnswerModal([](QDialog *dialog) {
        // Accepting without pressing Button3 leaves only the marker in ResultFile, which the
        // command treats as a cancel.
        qobject_cast<TFormSkanuj *>(dialog)->SpeedButtonZatwierdz->click();
        return dialog->result();
    });
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(form.ResultFile, scan::ResultMarker());
    EXPECT_TRUE(appended.isEmpty());
}

TEST_F(ScanHandOff, CancelledSaveDialogAddsNothing) {
    ui->AnswerModal(ScanThenPress(true));
    EXPECT_TRUE(Run().isEmpty()); // no path queued: the save dialog is cancelled
    EXPECT_TRUE(appended.isEmpty());
    // The cancelled save leaves no file at all in the documents folder.
    EXPECT_TRUE(QDir(G().DocumentsFolder).isEmpty());
}

TEST_F(ScanHandOff, ExistingFileUnderTheDefaultExtensionIsReplacedOnlyAfterYes) {
    const QString existing = G().DocumentsFolder + "scan.jpg";
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier picture");
    f.close();

    ui->AnswerModal(ScanThenPress(true));
    // "scan" becomes "scan.jpg", which already exists, so the replace question is asked. On No,
    // the first run keeps the old bytes; on Yes, the second run replaces them.
    ui->AnswerPath(G().DocumentsFolder + "scan");
    ui->AnswerQuestion(platform::Answer::No);
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(ui->Questions(),
              QStringList{"Plik " + existing + QString::fromUtf8(" już istnieje.\nCzy chcesz go zamienić?")});
    EXPECT_EQ(Bytes(existing), "earlier picture");
    EXPECT_TRUE(appended.isEmpty());

    ui->AnswerModal(ScanThenPress(true));
    ui->AnswerPath(G().DocumentsFolder + "scan");
    ui->AnswerQuestion(platform::Answer::Yes);
    EXPECT_EQ(Run(), existing);
    EXPECT_EQ(Bytes(existing), Bytes(form.ResultFile));
    EXPECT_EQ(appended, QStringList{existing});
}

TEST_F(ScanHandOff, FailedCopyIsReportedWithThePathAndAddsNothing) {
    ui->AnswerModal(ScanThenPress(true));
    // "no-such-folder" is never created, so the copy fails, and the message names both the path
    // and the reason.
    const QString unreachable = dir + "no-such-folder/scan.jpg";
    ui->AnswerPath(unreachable);
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + unreachable + "\n\nFolder nie istnieje."});
    EXPECT_TRUE(appended.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST_F(ScanHandOff, AFullDiskKeepsTheOldFileByteForByteAndSaysWhyInPolish) {
    const QString dir = testsupport::TestDir();
    // Mounting a tmpfs needs privileges, so the test is skipped where they are missing.
    if (!testsupport::TmpfsMount::Allowed(dir + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    // A scan of noise: its JPEG never fits in a few KiB.
    form.Acquire = [](const QString &target) {
        QImage noise(300, 200, QImage::Format_RGB32);
        // A fixed seed makes the noise the same on every run. ORing in 0xFF000000 keeps every
        // pixel opaque.
        QRandomGenerator random(3107);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xFF000000u);
        return noise.save(target, "PNG") ? scan::AcquireResult::Done : scan::AcquireResult::Failed;
    };
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const QString folder = dir + "disk/";
        // Each case gets a fresh mount holding only the earlier scan, so one case's filler never
        // affects the next.
        const testsupport::TmpfsMount mount(folder, 512);
        ASSERT_TRUE(mount.Mounted());
        const QString target = mount.Put("skan.jpg", "an earlier scan");
        // Leaves only the case's free bytes, too few for the noise JPEG.
        mount.FillLeaving(disk.freeBytes);
        ui->ClearHistory();
        ui->AnswerModal(ScanThenPress(true));
        ui->AnswerPath(target);
        EXPECT_TRUE(Run().isEmpty());
        EXPECT_EQ(ui->Messages(),
                  QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + target + "\n\nBrak miejsca na dysku."});
        EXPECT_EQ(Bytes(target), "an earlier scan");
        EXPECT_TRUE(appended.isEmpty());
        // Listing hidden files too shows that the failed write left no temporary file beside the
        // old scan and the filler.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "skan.jpg"}));
    }
}
