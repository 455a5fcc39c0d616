/*
 * Tests photo rotation and flipping on files. RotateFlipPhotoFile reads a source, applies an
 * operation number and writes a separate target whose format comes from its extension.
 * RotateFlipPhotoWithBackup changes a photo in place, keeps the first "_oryginal" backup and
 * returns a PhotoRotationResult. Results are checked on a 3 x 2 grid of coloured cells read back
 * as letters. Other checks cover density swapping on quarter turns, refused or failed writes
 * leaving files as they were, and the temp folder staying empty.
 */
#include "photos/PhotoRotation.h"

#include "FileDensity.h"
#include "PhotoTestHelpers.h"

#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cmath>
#include <ostream>
#include <unistd.h>

using phototest::Density;
using phototest::JpegDensity;
using phototest::PhotoFixture;
using phototest::PngDensity;

namespace {

// Six distinct colours named by letters, laid out as
//   A B C
//   D E F
const QRgb kColors[6] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                         qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};

// Each of the six cells is cell x cell pixels: colour i goes to column i % 3 and row i / 3, giving
// a 3 * cell by 2 * cell image.
QImage Asymmetric(int cell) {
    QImage img(3 * cell, 2 * cell, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                img.setPixel((i % 3) * cell + x, (i / 3) * cell + y, kColors[i]);
    return img;
}

// The letters of the cells' centres, row by row, rows separated by '/'.
std::string Letters(const QImage &img, int cell) {
    // The grid size comes from the image itself, so a quarter-turned 2 x 3 result reads as three
    // rows of two letters.
    std::string out;
    for (int y = 0; y < img.height() / cell; ++y) {
        if (y)
            out += '/';
        for (int x = 0; x < img.width() / cell; ++x) {
            const QRgb c = img.pixel(x * cell + cell / 2, y * cell + cell / 2);
            // A '?' marks a cell whose centre is within 40 of none of the six colours.
            char letter = '?';
            for (int i = 0; i < 6; ++i)
                if (phototest::Near(c, QColor(kColors[i]), 40))
                    letter = char('A' + i);
            out += letter;
        }
    }
    return out;
}

QImage Read(const QString &path) {
    QImageReader r(path);
    // Auto-transform is off so the stored pixels are compared, never a view rotated by metadata.
    r.setAutoTransform(false);
    return r.read().convertToFormat(QImage::Format_RGB32);
}

// Expected letters per operation. In 1, ABC/DEF turns clockwise: the left column D, A becomes the
// top row. 2 turns the other way, 3 turns half round, 4 mirrors left-right, 5 mirrors top-bottom,
// and 9 leaves the picture as 0 does.
const struct {
    int operation;
    const char *expect;
} kOperations[] = {
    {0, "ABC/DEF"}, {1, "DA/EB/FC"}, {2, "CF/BE/AD"}, {3, "FED/CBA"},
    {4, "CBA/FED"}, {5, "DEF/ABC"},  {9, "ABC/DEF"},
};

Density FileDensity(const QString &path) {
    // Only ".png" is read as PNG; every other path is read as JPEG.
    return path.endsWith(".png") ? PngDensity(path) : JpegDensity(path);
}

// An asymmetric picture that says it was scanned at x by y dots per inch.
QString SaveWithDensity(const QString &path, int dpiX, int dpiY) {
    QImage img = Asymmetric(8);
    // Qt stores density per metre: 300 dpi / 0.0254 = 11811.02, rounded to 11811.
    img.setDotsPerMeterX(qRound(dpiX / 0.0254));
    img.setDotsPerMeterY(qRound(dpiY / 0.0254));
    // A null format lets Qt pick the format from the file extension.
    img.save(path, nullptr, 95);
    return path;
}

} // namespace

// The x and y densities of a 300 x 600 dpi source swap only for operations 1 and 2, in PNG and in
// JPEG. A 300 x 300 source comes out at 300 x 300 for every operation.
TEST_F(PhotoFixture, QuarterTurnsSwapTheResolutionOthersKeepIt) {
    const struct {
        int operation;
        Density expect; // of a 300 x 600 dpi source
    } cases[] = {
        {1, {600, 300}}, // 90 degrees
        {2, {600, 300}}, // 270 degrees
        {3, {300, 600}}, // 180 degrees
        {4, {300, 600}}, // mirror left-right
        {5, {300, 600}}, // mirror top-bottom
    };
    for (const char *ext : {".png", ".jpg"}) {
        const QString uneven = SaveWithDensity(dir + "uneven" + ext, 300, 600);
        const QString even = SaveWithDensity(dir + "even" + ext, 300, 300);
        // The sources are first shown to carry the density, so a mismatch below is the rotation's
        // fault.
        ASSERT_EQ(FileDensity(uneven), (Density{300, 600})) << ext;
        ASSERT_EQ(FileDensity(even), (Density{300, 300})) << ext;
        for (const auto &c : cases) {
            const QString out = dir + QString("out%1").arg(c.operation) + ext;
            ASSERT_TRUE(RotateFlipPhotoFile(uneven, c.operation, out)) << ext << " " << c.operation;
            EXPECT_EQ(FileDensity(out), c.expect) << ext << ", operation " << c.operation;
            ASSERT_TRUE(RotateFlipPhotoFile(even, c.operation, out)) << ext << " " << c.operation;
            EXPECT_EQ(FileDensity(out), (Density{300, 300})) << ext << ", operation " << c.operation;
        }
    }
    // Through the photo list's rotate command, in place.
    const QString photo = SaveWithDensity(dir + "photo.jpg", 300, 600);
    // Operation 1 through the in-place backup path must swap the density as well.
    ASSERT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done);
    EXPECT_EQ(JpegDensity(photo), (Density{600, 300}));
}

TEST_F(PhotoFixture, OperationsOnAnAsymmetricPicture) {
    ASSERT_TRUE(Asymmetric(1).save(dir + "src.png"));
    // The JPEG uses 16-pixel cells so the centres sampled by Letters stay clear of compression
    // blur at the cell borders.
    ASSERT_TRUE(Asymmetric(16).save(dir + "src.jpg", "jpeg", 95));
    for (const auto &op : kOperations) {
        const QString png = dir + QString("op%1.png").arg(op.operation);
        ASSERT_TRUE(RotateFlipPhotoFile(dir + "src.png", op.operation, png)) << op.operation;
        EXPECT_EQ(Letters(Read(png), 1), op.expect) << "png, operation " << op.operation;
        const QString jpg = dir + QString("op%1.jpg").arg(op.operation);
        ASSERT_TRUE(RotateFlipPhotoFile(dir + "src.jpg", op.operation, jpg)) << op.operation;
        EXPECT_EQ(Letters(Read(jpg), 16), op.expect) << "jpeg, operation " << op.operation;
    }
}

// The target's extension picks the written format. An unwritable or unknown extension fails
// without creating any file. A source converted under operation 0 counts as a copy.
TEST_F(PhotoFixture, TargetFormatFollowsItsExtension) {
    ASSERT_TRUE(Asymmetric(4).save(dir + "src.png"));
    const struct {
        const char *target;
        bool ok;
        const char *format;
    } cases[] = {
        {"copy.jpg", true, "jpeg"}, // operation 0 of a PNG: a JPEG copy
        {"copy.jpeg", true, "jpeg"}, {"copy.bmp", true, "bmp"},
        {"copy.tif", true, "tiff"},  {"copy", true, "png"}, // no extension: the source's own format
        {"copy.gif", false, ""}, // cannot be written as GIF, and never JPEG under .gif
        {"copy.xyz", false, ""},
    };
    for (const auto &c : cases) {
        const QString target = dir + c.target;
        EXPECT_EQ(RotateFlipPhotoFile(dir + "src.png", 0, target), c.ok) << c.target;
        if (c.ok)
            EXPECT_EQ(QImageReader(target).format(), QByteArray(c.format)) << c.target;
        else
            EXPECT_FALSE(QFileInfo::exists(target)) << c.target;
    }
    // Writing over the source path itself is refused.
    EXPECT_FALSE(RotateFlipPhotoFile(dir + "src.png", 1, dir + "src.png")) << "the target is another path";
    EXPECT_FALSE(RotateFlipPhotoFile(dir + "missing.png", 1, dir + "out.png"));
    phototest::WriteAll(dir + "broken.png", "broken");
    EXPECT_FALSE(RotateFlipPhotoFile(dir + "broken.png", 1, dir + "out.png"));
    // None of the failed calls above left an output file.
    EXPECT_FALSE(QFileInfo::exists(dir + "out.png"));
}

TEST_F(PhotoFixture, FailedWriteIsReportedAndKeepsTheOldTarget) {
    const QString photo = phototest::MakeNoisyJpeg(dir + "noise.jpg", 600, 400);
    phototest::WriteAll(dir + "out.jpg", "OLD");
    {
        // Within this block the noisy 600 x 400 JPEG cannot be written whole.
        phototest::FileSizeLimit limit(20000);
        EXPECT_FALSE(RotateFlipPhotoFile(photo, 1, dir + "out.jpg"));
    }
    // A failed write leaves the previous target contents in place.
    EXPECT_EQ(phototest::ReadAll(dir + "out.jpg"), QByteArray("OLD"));
}

// "_oryginal" goes before the last extension, keeping its case; a name without an extension just
// gets the suffix appended.
TEST(PhotoBackup, NameInsertsOryginalBeforeTheExtension) {
    EXPECT_EQ(PhotoBackupPath("/photos/foto.jpg"), QString("/photos/foto_oryginal.jpg"));
    EXPECT_EQ(PhotoBackupPath("/photos/a.b.PNG"), QString("/photos/a.b_oryginal.PNG"));
    EXPECT_EQ(PhotoBackupPath("/photos/bare"), QString("/photos/bare_oryginal"));
}

// For each format: one quarter turn makes the 24 x 16 picture 16 x 24, in the same format, and
// backs up the original bytes. A second turn gives the 180-degree layout and must not overwrite
// the backup. The temp folder must be left empty.
TEST_F(PhotoFixture, RotationKeepsTheFormatTheFirstBackupAndNoTemporaryFile) {
    for (const char *ext : {"png", "bmp", "tif", "jpg"}) {
        const QString photo = dir + "foto." + ext;
        ASSERT_TRUE(Asymmetric(8).save(photo));
        const QByteArray format = QImageReader(photo).format();
        const QByteArray original = phototest::ReadAll(photo);

        EXPECT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done) << ext;
        EXPECT_EQ(QImageReader(photo).format(), format) << ext;
        EXPECT_EQ(QImageReader(photo).size(), QSize(16, 24)) << ext;
        EXPECT_EQ(phototest::ReadAll(dir + "foto_oryginal." + ext), original) << ext;

        // A second rotation keeps the first backup.
        EXPECT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done) << ext;
        // Two clockwise quarter turns equal operation 3, FED/CBA.
        EXPECT_EQ(Letters(Read(photo), 8), "FED/CBA") << ext;
        EXPECT_EQ(phototest::ReadAll(dir + "foto_oryginal." + ext), original) << ext;
        EXPECT_TRUE(QDir(G().TempFolder).isEmpty()) << ext;
    }
}

TEST_F(PhotoFixture, RotationFailuresLeaveThePhoto) {
    // Not writable as GIF: nothing changes, no backup is made.
    QImage(10, 6, QImage::Format_RGB32).save(dir + "anim.gif", "gif");
    // Qt may have no GIF writer, in which case the save above wrote nothing.
    if (!QFileInfo::exists(dir + "anim.gif")) {
        // No GIF writer: take any GIF bytes.
        phototest::WriteAll(
            dir + "anim.gif",
            QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
    }
    const QByteArray gif = phototest::ReadAll(dir + "anim.gif");
    // Writability is checked before any backup or change.
    EXPECT_EQ(RotateFlipPhotoWithBackup(dir + "anim.gif", 1), PhotoRotationResult::FormatNotWritable);
    EXPECT_EQ(phototest::ReadAll(dir + "anim.gif"), gif);
    EXPECT_FALSE(QFileInfo::exists(dir + "anim_oryginal.gif"));
    EXPECT_TRUE(QDir(G().TempFolder).isEmpty());

    // The photo is missing: said so, and no backup is tried.
    EXPECT_EQ(RotateFlipPhotoWithBackup(dir + "gone.jpg", 1), PhotoRotationResult::Missing);
    EXPECT_FALSE(QFileInfo::exists(dir + "gone_oryginal.jpg"));
}

// The backup already exists, and an existing backup is kept, so the locked folder blocks only the
// replacement of the photo. The failure therefore falls on the copy-back step.
TEST_F(PhotoFixture, FailedCopyBackIsReported) {
    const QString photo = dir + "locked/foto.png";
    QDir().mkpath(dir + "locked");
    ASSERT_TRUE(Asymmetric(4).save(photo));
    const QByteArray original = phototest::ReadAll(photo);
    QFile::copy(photo, PhotoBackupPath(photo));
    // The photo cannot be replaced: immutable for root, a read-only folder for anyone else.
    bool immutable = false;
    // Root ignores file permissions, so there the photo is made immutable with chattr instead.
    if (geteuid() == 0)
        immutable = testsupport::RunTool("chattr", {"+i", photo}).exitCode == 0;
    else
        QFile::setPermissions(dir + "locked", QFile::ReadOwner | QFile::ExeOwner);
    // As root, if chattr fails nothing can stop the write, so the test cannot run.
    if (geteuid() == 0 && !immutable)
        GTEST_SKIP() << "cannot make a file unreplaceable here";
    // Operation 3, the half turn.
    const auto result = RotateFlipPhotoWithBackup(photo, 3);
    // Access is restored right after the call, before the checks, so the locked folder does not
    // outlive the test.
    if (immutable)
        testsupport::RunTool("chattr", {"-i", photo});
    else
        QFile::setPermissions(dir + "locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The photo must keep its original bytes, and the rotated copy must not be left in the temp
    // folder.
    EXPECT_EQ(result, PhotoRotationResult::NotCopiedBack);
    EXPECT_EQ(phototest::ReadAll(photo), original);
    EXPECT_TRUE(QDir(G().TempFolder).isEmpty());
}
