// A full or read-only disk under the album's folder, the scratch file or the PDF writer's spool
// file: the run ends with one message naming the file and the reason, says nothing about an
// album being created, and leaves no file behind. The disks are small tmpfs mounts where the test
// may mount, and a file-size limit and folders without write permission everywhere.
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "lang/WriteFailure.h"
#include "photos/PhotoRender.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include "../FailingDisk.h"
#include "ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <memory>

using exporttest::ThreePhotoAlbum;
using outputtest::DiskWay;
using outputtest::FailingDisk;

namespace {

const QString kNoSpace = QStringLiteral("Brak miejsca na dysku.");
const QString kReadOnly = QStringLiteral("Dysk jest dostępny tylko do odczytu.");

// Fills a disk when the run reaches a photo.
class FillingProgress : public exporting::ExportProgress {
public:
    int fillAt = -1;
    FailingDisk *disk = nullptr;
    void SetPosition(int p) override {
        if (p == fillAt && disk)
            disk->Fill();
    }
};

using ExportFolderCheck = outputtest::OutputFixture;

class WriteFailureTest : public outputtest::OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        spoolFolder = platform::TempFolderPath();
        QDir().mkpath(spoolFolder);
    }

    // Files in a folder, leaving out the filler and the scratch file of an earlier photo.
    static QStringList leftIn(const QString &folder) {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        files.removeAll(QStringLiteral("filler"));
        files.removeAll(QStringLiteral("tempfile.jpg"));
        return files;
    }

public:
    QString spoolFolder;
};

TEST_F(WriteFailureTest, EveryUnwritableFileEndsTheRunWithOneMessage) {
    enum class Disk { Full, ReadOnly, FillsDuringRun };
    using Path = std::function<QString(WriteFailureTest &)>;
    struct Case {
        const char *name;
        Path folder; // where the disk is
        Disk disk;
        int fillAt; // progress position that fills it
        Path file;  // the file the message names
        bool singlePage = false;
        // Without privileges a full disk is a limit on every file: the file that meets it first.
        Path unprivilegedFile = nullptr;
    };
    const auto albums = [](WriteFailureTest &) { return G().PathAlbumyPDF; };
    const auto settings = [](WriteFailureTest &) { return G().SettingsFolder; };
    const auto spool = [](WriteFailureTest &t) { return t.spoolFolder; };
    const auto album = [](WriteFailureTest &) { return G().PathAlbumyPDF + "wakacje.pdf"; };
    const auto scratch = [](WriteFailureTest &) { return ScratchFilePath(); };
    // The spool file is never named, its folder is, as the program's temporary folder.
    const auto spoolFile = spool;
    const Case cases[] = {
        {"album, full disk", albums, Disk::Full, -1, album},
        {"album, read-only disk", albums, Disk::ReadOnly, -1, album},
        {"album, disk full when the file is written", albums, Disk::FillsDuringRun, 3, album, false, spoolFile},
        {"one file per photo, read-only disk", albums, Disk::ReadOnly, -1,
         [](WriteFailureTest &) { return G().PathAlbumyPDF + "wakacje_1.pdf"; }, true},
        {"scratch file, full disk", settings, Disk::Full, -1, scratch, false, album},
        {"scratch file, read-only disk", settings, Disk::ReadOnly, -1, scratch},
        {"scratch file, disk full after the first photo", settings, Disk::FillsDuringRun, 1, scratch},
        {"spool file, full disk", spool, Disk::Full, -1, spoolFile, false, album},
        {"spool file, disk full after the first photo", spool, Disk::FillsDuringRun, 1, spoolFile, false, scratch},
        // A read-only temporary folder sends the spool file to the system's; both read-only here.
        {"spool file, read-only disk", spool, Disk::ReadOnly, -1, spool},
    };
    for (const DiskWay way : FailingDisk::Ways(dir + "mount-probe/"))
        for (const Case &c : cases) {
            // Root writes into any folder, and the program gives its own temporary folder its write
            // permission back: there only a read-only disk (the tmpfs) shows these cases.
            if (way == DiskWay::Unprivileged && c.disk == Disk::ReadOnly &&
                (!FailingDisk::PermissionsStopWrites() || c.folder(*this) == spoolFolder))
                continue;
            SCOPED_TRACE(std::string(FailingDisk::Name(way)) + ": " + c.name);
            platform::ScopedScriptedUi ui;
            ui->AnswerQuestion(platform::Answer::Yes);
            auto r = ThreePhotoAlbum(dir);
            r.SinglePage = c.singlePage;
            FailingDisk disk(way, c.folder(*this), c.disk == Disk::ReadOnly);
            ASSERT_TRUE(disk.Ready());
            if (c.disk == Disk::Full)
                disk.Fill();
            const QByteArray tmpdir = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(spoolFolder));

            FillingProgress progress;
            progress.fillAt = c.fillAt;
            progress.disk = &disk;
            composer::AlbumPageComposer composer;
            exporting::ExportRunner runner(composer, progress);
            const exporting::ExportOutcome outcome = runner.Run(r);
            qputenv("TMPDIR", tmpdir);

            const QString file = way == DiskWay::Unprivileged && c.unprivilegedFile ? c.unprivilegedFile(*this)
                                                                                     : c.file(*this);
            const QString reason = c.disk == Disk::ReadOnly ? disk.ReadOnlyReason() : disk.NoSpaceReason();
            ASSERT_EQ(ui->Messages().size(), 1) << ui->Messages().join(" | ").toStdString();
            const QString message = ui->Messages().at(0);
            const QString prefix =
                file == spoolFolder ? QStringLiteral("Nie można zapisać pliku w folderze tymczasowym programu: ")
                : file.endsWith('/') ? QStringLiteral("Nie można zapisać pliku w folderze: ")
                                     : QStringLiteral("Nie można zapisać pliku: ");
            EXPECT_TRUE(message.startsWith(prefix + file)) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("pdfspool"))) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral("\n\n") + reason)) << message.toStdString();
            EXPECT_TRUE(outcome.unwrittenFile.startsWith(file)) << outcome.unwrittenFile.toStdString();
            EXPECT_TRUE(ui->Questions().isEmpty());
            EXPECT_FALSE(message.contains(QStringLiteral("utworzony")));
            EXPECT_TRUE(outcome.createdFiles.isEmpty());
            EXPECT_TRUE(outcome.failedPhotos.isEmpty());
            EXPECT_EQ(leftIn(G().PathAlbumyPDF), QStringList());
            EXPECT_EQ(leftIn(G().SettingsFolder), QStringList());
            EXPECT_EQ(leftIn(spoolFolder), QStringList());
        }
}

TEST_F(ExportFolderCheck, AMissingAlbumFolderIsNamedBeforeAnyPhotoIsRendered) {
    platform::ScopedScriptedUi ui;
    auto r = ThreePhotoAlbum(dir);
    r.Folder = dir + "nie-ma/";
    exporttest::RecordingProgress progress;
    composer::AlbumPageComposer composer;
    exporting::ExportRunner runner(composer, progress);
    const exporting::ExportOutcome outcome = runner.Run(r);
    EXPECT_EQ(ui->Messages(),
              QStringList{"Nie można zapisać pliku: " + r.Folder + "wakacje.pdf\n\nFolder nie istnieje."});
    EXPECT_TRUE(ui->Questions().isEmpty());
    EXPECT_EQ(progress.shown, 0);
    EXPECT_FALSE(outcome.checksPassed);
    EXPECT_FALSE(QFileInfo::exists(r.Folder));
}

TEST(WriteFailureMessage, NamesTheFileAndTheReasonInPolish) {
    struct Case {
        int error;
        QString reason;
    };
    for (const Case &c : {Case{ENOSPC, kNoSpace}, Case{EROFS, kReadOnly},
                          Case{EACCES, QStringLiteral("Brak uprawnień do zapisu w tym folderze.")},
                          Case{ENOENT, QStringLiteral("Folder nie istnieje.")}})
        EXPECT_EQ(WriteFailureMessage(QStringLiteral("/a/b.pdf"), c.error),
                  QStringLiteral("Nie można zapisać pliku: /a/b.pdf\n\n") + c.reason);
    EXPECT_EQ(WriteFailureMessage(QStringLiteral("/a/b/"), EROFS),
              QStringLiteral("Nie można zapisać pliku w folderze: /a/b/\n\n") + kReadOnly);
    // Rarer reasons are given by their number, never in the system's English.
    EXPECT_TRUE(WriteFailureReason(EXDEV).endsWith(QStringLiteral(" (%1)").arg(EXDEV)));
}

} // namespace
