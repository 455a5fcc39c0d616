// Rotating and flipping the selected photo's file from the photo list: the first-rotation backup,
// the messages with their reasons, a full disk, and an album that stays unmodified.
#include "workspace/photolist/PhotoListEditor.h"

#include "photos/PhotoRotation.h"
#include "platform/Ui.h"

#include "tests/workspace/photolist/PhotoListTestHelpers.h"

#include "TmpfsMount.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace photolist;
using namespace photolisttest;

namespace {

// Holds a scripted UI, a model and an editor bound to it. LoadPhoto gives each test a single
// selected photo.
class PhotoRotationTest : public PhotoListFixture {
protected:
    // An album of one photo file, selected.
    void LoadPhoto(const QString &path) {
        album::AlbumData a;
        // The album holds just this entry, so row 0 is the photo under test.
        a.Photos.push_back(album::MakePhotoEntry(path, 1));
        model.ReplaceAlbum(a);
        model.SetModified(false);
        // Selecting row 0 makes RotateSelected act on this photo.
        editor.SelectionChangedByView({0});
    }
    platform::ScopedScriptedUi ui;
    album::AlbumModel model;
    PhotoListEditor editor{model};
};

// Decodes the whole file on each call, so it always reads what is on disk now.
QRgb PixelAt(const QString &path, int x, int y) {
    return QImage(path).pixel(x, y);
}

// A tolerance of 40 per channel absorbs JPEG re-encoding loss. Alpha is not compared.
bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

TEST_F(PhotoRotationTest, FirstRotationKeepsTheOriginalAsBackup) {
    const QString photo = testsupport::MakeTestJpeg(root + "foto.jpg", 64, 32);
    const QByteArray original = ReadFile(photo);
    const QRgb topLeft = PixelAt(photo, 0, 0);
    LoadPhoto(photo);
    int fills = 0, repaints = 0, changed = -1;
    QObject::connect(&editor, &PhotoListEditor::DetailsChanged, [&] { ++fills; });
    QObject::connect(&editor, &PhotoListEditor::PreviewPaintRequested, [&] { ++repaints; });
    QObject::connect(&editor, &PhotoListEditor::PhotoFileChanged, [&](int row) { changed = row; });

    // 64x32 turned 90 degrees becomes 32x64: width and height swap.
    EXPECT_EQ(editor.RotateSelected(1), RotationOutcome::Done);
    EXPECT_EQ(StoredSize(photo), QSize(32, 64));
    // 90 degrees clockwise: the old top-left corner is now top-right.
    EXPECT_TRUE(Near(PixelAt(photo, 31, 0), topLeft));
    // The backup name is the base name plus "_oryginal", with the same extension.
    const QString backup = root + "foto_oryginal.jpg";
    EXPECT_EQ(ReadFile(backup), original);
    EXPECT_EQ(changed, 0);
    // One rotation gives exactly one details fill and one preview repaint, and reports row 0 as
    // changed.
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(repaints, 1);

    // The second rotation leaves the backup as the photo was before the first.
    EXPECT_EQ(editor.RotateSelected(4), RotationOutcome::Done);
    EXPECT_EQ(StoredSize(photo), QSize(32, 64));
    EXPECT_TRUE(Near(PixelAt(photo, 0, 0), topLeft));
    EXPECT_EQ(ReadFile(backup), original);

    // The file on disk changed, but the album's data did not.
    EXPECT_FALSE(model.Modified()); // the album itself is the same
    EXPECT_EQ(model.Photo(0).Path(), photo);
    EXPECT_TRUE(ui->History().empty());
    // No working copies are left in TempFolder.
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(PhotoRotationTest, PngStaysPng) {
    const QString photo = root + "rysunek.png";
    ASSERT_TRUE(testsupport::MakeTestImage(30, 10).save(photo, "PNG"));
    LoadPhoto(photo);
    // After transform 3, the PNG keeps its format, its 30x10 size and a backup with a .png
    // extension.
    EXPECT_EQ(editor.RotateSelected(3), RotationOutcome::Done);
    QImageReader reader(photo);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(30, 10));
    EXPECT_TRUE(QFileInfo::exists(root + "rysunek_oryginal.png"));
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Writes, loads and rotates each bad file. Then it checks that the outcome and message fit the
// case, the bytes are unchanged, no backup or temp file exists, and the album is unmodified.
TEST_F(PhotoRotationTest, EveryRefusalSaysWhatIsWrongWithTheFileAndChangesNothing) {
    const QString notModified = QString::fromUtf8("Wystąpił błąd podczas próby modyfikacji zdjęcia!\n\n");
    const QByteArray jpeg = ReadFile(testsupport::MakeTestJpeg(root + "cale.jpg", 64, 32));
    QDir().mkpath(root + "folder.jpg");
    const struct {
        const char *name;
        QString path;
        QByteArray bytes; // null: nothing is written there
        RotationOutcome outcome;
        QString message;
    } cases[] = {
        {"a photo whose file is gone", root + "nie_ma.jpg", QByteArray(), RotationOutcome::Missing,
         notModified + QString::fromUtf8("Nie ma pliku zdjęcia: ") + root +
             QString::fromUtf8("nie_ma.jpg\n\nMógł zostać przeniesiony, usunięty lub przemianowany.")},
        {"an empty file", root + "pusty.jpg", QByteArray(""), RotationOutcome::Empty,
         notModified +
             QString::fromUtf8("Plik zdjęcia jest pusty (0 bajtów). Zdjęcie nie zostało zmienione.")},
        {"a text file named .jpg", root + "tekst.jpg", QByteArray("to nie jest zdjęcie"),
         RotationOutcome::NotAPicture,
         notModified +
             QString::fromUtf8("Plik nie jest zdjęciem: nie zawiera obrazu w żadnym formacie, który "
                               "program odczytuje. Zdjęcie nie zostało zmienione.")},
        {"a folder named .jpg", root + "folder.jpg", QByteArray(), RotationOutcome::NotAPicture,
         notModified +
             QString::fromUtf8("Plik nie jest zdjęciem: nie zawiera obrazu w żadnym formacie, który "
                               "program odczytuje. Zdjęcie nie zostało zmienione.")},
        {"a cut-off JPEG", root + "uciete.jpg", jpeg.left(jpeg.size() / 2), RotationOutcome::Damaged,
         notModified + QString::fromUtf8("Plik zdjęcia jest uszkodzony lub niekompletny. Zdjęcie nie zostało "
                                         "zmienione.")},
        // A GIF is read but never written.
        {"a GIF", root + "ruch.gif",
         QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"),
         RotationOutcome::FormatNotWritable,
         notModified +
             QString::fromUtf8("Obróconego zdjęcia nie można zapisać z powrotem w jego formacie (GIF): "
                               "program odczytuje ten format, ale go nie zapisuje. Zdjęcie nie zostało "
                               "zmienione.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null array means no file is written. The missing-file case relies on this, and so does
        // the folder case, where the folder was made above.
        if (!c.bytes.isNull()) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        LoadPhoto(c.path);
        // Clearing the history leaves Messages holding only this rotation's message.
        ui->ClearHistory();
        EXPECT_EQ(editor.RotateSelected(1), c.outcome);
        EXPECT_EQ(ui->Messages(), QStringList{c.message});
        // For a missing path or a folder, ReadFile gives an empty array, which equals
        // QByteArray().
        EXPECT_EQ(ReadFile(c.path), c.bytes.isNull() ? QByteArray() : c.bytes);
        EXPECT_FALSE(QFileInfo::exists(PhotoBackupPath(c.path)));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_FALSE(model.Modified());
    }

    // Nothing selected: nothing happens.
    ui->ClearHistory();
    editor.SelectionChangedByView({});
    EXPECT_EQ(editor.RotateSelected(1), RotationOutcome::NothingSelected);
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(PhotoRotationTest, AReadOnlyPhotoIsNamedAsTheFileThatCannotBeWritten) {
    const QString photo = testsupport::MakeTestJpeg(root + "foto.jpg", 64, 32);
    const QByteArray original = ReadFile(photo);
    // Read-only for anyone but root; immutable for root, where the file system allows it.
    const bool isRoot = geteuid() == 0;
    if (isRoot ? testsupport::RunTool("chattr", {"+i", photo}).exitCode != 0
               : !QFile::setPermissions(photo, QFile::ReadOwner))
        GTEST_SKIP() << "cannot make a file read-only here";
    LoadPhoto(photo);
    const RotationOutcome outcome = editor.RotateSelected(1);
    const QStringList messages = ui->Messages();
    // The file is made writable again before the assertions, so the test folder can be removed
    // whatever they find.
    if (isRoot)
        testsupport::RunTool("chattr", {"-i", photo});
    else
        QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(outcome, RotationOutcome::NotCopiedBack);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + photo +
                                    QString::fromUtf8("\n\nPlik jest tylko do odczytu.")});
    EXPECT_EQ(ReadFile(photo), original);
    // Even though the write is refused, no backup is left beside the photo.
    EXPECT_FALSE(QFileInfo::exists(root + "foto_oryginal.jpg"));
}

TEST(PhotoRotationMessageTest, EveryFailureHasItsMessage) {
    EXPECT_EQ(RotationMessage(RotationOutcome::NoBackup, "/a/b.jpg"),
              QString::fromUtf8("Nie można zrobić kopii pliku!"));
    EXPECT_EQ(RotationMessage(RotationOutcome::NotModified, "/a/b.jpg"),
              QString::fromUtf8("Wystąpił błąd podczas próby modyfikacji zdjęcia!"));
    // The rotated picture could not replace the photo: reported, never taken for success.
    EXPECT_EQ(RotationMessage(RotationOutcome::NotCopiedBack, "/a/b.jpg", ENOSPC),
              QString::fromUtf8("Nie można zapisać pliku: /a/b.jpg\n\nBrak miejsca na dysku."));
    EXPECT_EQ(RotationMessage(RotationOutcome::NoBackup, "/a/b.jpg", EROFS),
              QString::fromUtf8("Nie można zrobić kopii pliku!\n\nDysk jest dostępny tylko do odczytu."));
    for (const RotationOutcome refused : {RotationOutcome::Damaged, RotationOutcome::SeveralPages})
        EXPECT_TRUE(
            RotationMessage(refused, "/a/b.jpg")
                .startsWith(QString::fromUtf8("Wystąpił błąd podczas próby modyfikacji zdjęcia!\n\n")));
    EXPECT_EQ(RotationMessage(RotationOutcome::Done, "/a/b.jpg"), QString());
    // A system error never reaches the user in the system's English.
    EXPECT_EQ(
        RotationMessage(RotationOutcome::NotCopiedBack, "/a/b.jpg", EBUSY),
        QString::fromUtf8("Nie można zapisać pliku: /a/b.jpg\n\nPlik lub urządzenie jest zajęte przez inny "
                          "program."));
    // An error number with no text of its own is shown by its value.
    EXPECT_EQ(RotationMessage(RotationOutcome::NotCopiedBack, "/a/b.jpg", 4095),
              QString::fromUtf8("Nie można zapisać pliku: /a/b.jpg\n\nNieznany błąd systemu (4095)"));
}

TEST_F(PhotoRotationTest, AFullDiskKeepsThePhotoByteForByteAndSaysWhyInPolish) {
    if (!testsupport::TmpfsMount::Allowed(root + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    // Noise: no coding makes it small, so the turned picture never fits in a few KiB.
    QImage noise(320, 240, QImage::Format_RGB32);
    // A fixed seed makes the same noise on every run.
    QRandomGenerator random(26);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    for (const char *ext : {"jpg", "png"})
        for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
            SCOPED_TRACE(std::string(ext) + ", " + disk.name);
            const QString folder = root + "disk/";
            const testsupport::TmpfsMount mount(folder, 1024);
            ASSERT_TRUE(mount.Mounted());
            const QString photo = folder + "foto." + ext;
            ASSERT_TRUE(noise.save(photo, nullptr, 92));
            const QByteArray original = ReadFile(photo);
            LoadPhoto(photo);
            ui->ClearHistory();

            // The backup does not fit: nothing is written, the reason is given.
            mount.FillLeaving(disk.freeBytes);
            EXPECT_EQ(editor.RotateSelected(1), RotationOutcome::NoBackup);
            EXPECT_EQ(ui->Messages().value(0),
                      QString::fromUtf8("Nie można zrobić kopii pliku!\n\nBrak miejsca na dysku."));
            EXPECT_EQ(ReadFile(photo), original);
            // Only the filler and the photo remain: no partial backup and no temp file.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{"filler", "foto." + QString(ext)}));

            // The backup is there, the turned picture does not fit.
            QFile::remove(folder + "filler");
            ASSERT_TRUE(QFile::copy(photo, folder + "foto_oryginal." + ext));
            mount.FillLeaving(disk.freeBytes);
            ui->ClearHistory();
            EXPECT_EQ(editor.RotateSelected(1), RotationOutcome::NotCopiedBack);
            EXPECT_EQ(ui->Messages(), QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + photo +
                                                  "\n\nBrak miejsca na dysku."});
            EXPECT_EQ(ReadFile(photo), original);
            // Three files: the filler, the photo and the backup made by hand.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
            EXPECT_FALSE(model.Modified());
        }
}
