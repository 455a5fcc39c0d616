// Turning a photo file keeps what the photo is: a JPEG is turned losslessly with its EXIF (the
// orientation set to top-left), other formats stay in their own lossless coding, and a picture
// that is damaged or holds several pages is refused and left as it was.
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRotation.h"
#include "platform/FileWrite.h"

#include "ExifFixture.h"
#include "PhotoTestHelpers.h"
#include "TmpfsMount.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <tiffio.h>

#include <cmath>
#include <functional>

using phototest::ExifFacts;
using phototest::ExifSegment;
using phototest::PhotoFixture;
using phototest::ReadAll;
using phototest::ReadExif;
using phototest::WriteAll;

namespace {

// A photograph-like picture: smooth gradients with detail, so that a lossy re-encoding shows.
QImage Scene(int w, int h) {
    // Each pixel mixes a sine-cosine pattern in red, a diagonal green ramp that wraps every 256
    // steps because of the & 0xFF (x = 10, y = 5 gives green (30 + 10) & 0xFF = 40) and a diagonal
    // sine in blue, so any turn or mirror produces a picture that differs from the others.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgb(int(127 + 100 * std::sin(x * 0.21) * std::cos(y * 0.13)),
                              (x * 3 + y * 2) & 0xFF, int(127 + 120 * std::sin((x + y) * 0.07))));
    return img;
}

// A quality-92 JPEG of the scene with the camera's EXIF after its JFIF segment.
QString CameraJpeg(const QString &path, int w, int h) {
    // Encoding goes to memory first so the EXIF segment can be spliced into the bytes before the
    // file is written.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    EXPECT_TRUE(writer.write(Scene(w, h)));
    // The end of APP0 is read from the writer's output: SOI takes bytes 0-1 and the APP0 marker
    // bytes 2-3, and bytes 4-5 hold a big-endian length that counts itself but not the marker, so
    // a length of 16 puts the end at byte 20.
    const int app0 = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
    jpeg.insert(app0, ExifSegment(w, h));
    WriteAll(path, jpeg);
    return path;
}

// Auto-transform is off so the EXIF orientation cannot turn the decoded pixels, and converting to
// RGB32 lets pictures from different formats be compared with ==.
QImage Pixels(const QString &path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(PhotoFixture, EveryTurnOfAJpegIsLosslessKeepsItsExifAndSetsTopLeft) {
    // 64 x 48 is whole 16-pixel blocks; 70 x 50 is not (re-encoded at quality 95 there).
    for (const QSize size : {QSize(64, 48), QSize(70, 50)}) {
        const QString original = CameraJpeg(dir + "camera.jpg", size.width(), size.height());
        // The original bytes are kept so each turn starts from them and the backup can be compared
        // with them afterwards.
        const QByteArray bytes = ReadAll(original);
        const QImage before = Pixels(original);
        // Both sides must be multiples of 16: 64 x 48 gives true, while 70 x 50 gives false
        // because 70 % 16 = 6.
        const bool whole = size.width() % 16 == 0 && size.height() % 16 == 0;
        for (const auto &turn : phototest::kPhotoTurns) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", " +
                         turn.name);
            const QString photo = dir + "foto.jpg";
            WriteAll(photo, bytes);
            // Removing any earlier backup means the backup checked at the end is the one written
            // by this turn.
            QFile::remove(PhotoBackupPath(photo));
            ASSERT_EQ(RotateFlipPhotoWithBackup(photo, turn.operation), PhotoRotationResult::Done);
            const QImage after = Pixels(photo);
            // The expected picture comes from the original's decoded pixels, so the two images
            // differ only by what the turn itself changed.
            const QImage expected = phototest::TurnedLikeThePhoto(before, turn.operation);
            ASSERT_EQ(after.size(), expected.size());
            // Lossless: only the decoder's rounding differs; a quality-95 pass stays close.
            EXPECT_GT(phototest::Psnr(after.convertToFormat(QImage::Format_RGB888),
                                      expected.convertToFormat(QImage::Format_RGB888)),
                      whole ? 45.0 : 38.0);
            const ExifFacts exif = ReadExif(ReadAll(photo));
            EXPECT_EQ(exif.orientation, 1);
            EXPECT_EQ(exif.make, "Vellumo Testcam");
            EXPECT_EQ(exif.date, "2024:07:01 12:34:56");
            // Operations up to 2 swap the sides: 64 x 48 becomes 48 wide. The expected X
            // resolution changes from 300 to 72, which shows the resolutions are exchanged on
            // these turns as well.
            const bool quarter = turn.operation <= 2;
            EXPECT_EQ(exif.pixelWidth, quint32(quarter ? size.height() : size.width()));
            EXPECT_EQ(exif.xResolution, quarter ? 72u : 300u);
            // The backup must hold the untouched original bytes, not a re-encoding of them.
            EXPECT_EQ(ReadAll(PhotoBackupPath(photo)), bytes);
            // With whole blocks the file size may change by less than a twentieth of the original.
            if (whole) // the compressed blocks are moved, not coded again
                EXPECT_LT(std::abs(ReadAll(photo).size() - bytes.size()), bytes.size() / 20);
        }
    }
}

TEST_F(PhotoFixture, FourQuarterTurnsGiveBackTheOriginalPixelsExactly) {
    const QString jpeg = CameraJpeg(dir + "camera.jpg", 64, 48);
    // The odd-sized PNG gets a distinct corner pixel so that a wrong rotation or mirror changes at
    // least one compared pixel.
    QImage png = Scene(40, 30);
    png.setPixel(0, 0, qRgb(1, 2, 3)); // a corner to find
    ASSERT_TRUE(png.save(dir + "scene.png"));
    for (const QString &photo : {jpeg, dir + "scene.png"}) {
        SCOPED_TRACE(photo.toStdString());
        const QImage before = Pixels(photo);
        // The format is remembered to prove that turning in place never converts the file to
        // another coding.
        const QByteArray format = QImageReader(photo).format();
        // Operation 1 applied four times must return the start exactly; the JPEG here is 64 x 48,
        // whole blocks, so no turn re-encodes it.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done);
        EXPECT_EQ(Pixels(photo), before);
        EXPECT_EQ(QImageReader(photo).format(), format);
        // Each turn and mirror of the PNG is exact.
        if (format == "png")
            for (const auto &turn : phototest::kPhotoTurns) {
                // Each turn starts from the result of the one before, so the operations are also
                // checked when they are chained.
                const QImage start = Pixels(photo);
                ASSERT_EQ(RotateFlipPhotoWithBackup(photo, turn.operation), PhotoRotationResult::Done);
                EXPECT_EQ(Pixels(photo), phototest::TurnedLikeThePhoto(start, turn.operation)) << turn.name;
            }
    }
}

TEST_F(PhotoFixture, ALosslessWebpStaysLossless) {
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "no WebP plug-in";
    const QString photo = dir + "scene.webp";
    QImageWriter writer(photo, "webp");
    // Quality 100 selects the WebP plug-in's lossless coding, which the VP8L check below relies
    // on.
    writer.setQuality(100); // the lossless coding
    ASSERT_TRUE(writer.write(Scene(60, 40)));
    const QImage before = Pixels(photo);
    ASSERT_EQ(RotateFlipPhotoWithBackup(photo, 4), PhotoRotationResult::Done);
    // Operation 4 is compared with a horizontal mirror.
    EXPECT_EQ(Pixels(photo), before.mirrored(true, false));
    // A VP8L chunk means the rewritten file still uses the lossless bitstream.
    EXPECT_TRUE(ReadAll(photo).contains("VP8L"));
}

TEST_F(PhotoFixture, ALosslessWebpWithMetadataStaysLossless) {
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "no WebP plug-in";
    // The lossless picture in the extended layout (VP8X, VP8L, then XMP), its XMP text naming
    // the lossy chunk: what tells the coding is the image chunk, not bytes found anywhere.
    QByteArray simple;
    {
        QBuffer b(&simple);
        b.open(QIODevice::WriteOnly);
        QImageWriter writer(&b, "webp");
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(Scene(60, 40)));
    }
    // The plain file has its image chunk right after "RIFF", the size and "WEBP", so mid(12) is
    // the whole VP8L chunk, including its header.
    ASSERT_EQ(simple.mid(12, 4), "VP8L");
    // This builds a RIFF chunk: a 4-byte type, a little-endian size of the unpadded data, then the
    // data padded to an even length, so 5 data bytes give a size field of 5 and 6 bytes written.
    const auto chunk = [](const QByteArray &type, QByteArray data) {
        QByteArray c = type;
        char size[4];
        qToLittleEndian<quint32>(quint32(data.size()), size);
        c.append(size, 4);
        if (data.size() % 2)
            data.append('\0');
        return c + data;
    };
    // The VP8X payload is 10 bytes: a flags byte, three reserved bytes, then 24-bit width - 1 and
    // height - 1. The third byte of each field stays zero, which holds for sizes under 65537.
    QByteArray vp8x(10, '\0');
    vp8x[0] = 0x04;                                    // XMP present
    qToLittleEndian<quint16>(60 - 1, vp8x.data() + 4); // canvas width - 1, 24 bits
    qToLittleEndian<quint16>(40 - 1, vp8x.data() + 7); // canvas height - 1
    // The XMP text contains "VP8 " so a detector that searches the whole file, rather than reading
    // the image chunk, would wrongly choose the lossy coding.
    const QByteArray body = "WEBP" + chunk("VP8X", vp8x) + simple.mid(12) +
                            chunk("XMP ", "<x:xmpmeta>converted from VP8 </x:xmpmeta>");
    // The RIFF size counts everything from "WEBP" to the end.
    QByteArray riff = "RIFF";
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    riff.append(size, 4);
    const QString photo = dir + "tagged.webp";
    WriteAll(photo, riff + body);

    const QImage before = Pixels(photo);
    // This guards the hand-built layout: if it did not decode at 60 x 40, the turn checks would
    // mean nothing.
    ASSERT_EQ(before.size(), QSize(60, 40));
    ASSERT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done);
    EXPECT_EQ(Pixels(photo), phototest::TurnedLikeThePhoto(before, 1));
}

TEST_F(PhotoFixture, AColourProfileGoesIntoAJpegOfAnotherFormat) {
    // Only a JPEG source's profile travels in its markers; any other source's goes through the
    // encoder, after a quarter turn as after a mirror.
    for (const char *format : {"png", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        if (!QImageWriter::supportedImageFormats().contains(format))
            continue;
        QImage scene = Scene(40, 30);
        // Display P3 is used so a profile that was dropped, or replaced by sRGB, shows in the
        // comparison.
        scene.setColorSpace(QColorSpace::DisplayP3);
        const QString source = dir + "profiled." + format;
        ASSERT_TRUE(scene.save(source, format));
        // A format whose writer does not store the profile would stop the test here, before the
        // turn is blamed.
        ASSERT_EQ(QImage(source).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // One quarter turn and one mirror, because both have to carry the profile into the JPEG
        // encoder.
        for (const int operation : {1, 4}) {
            const QString target = dir + "profiled-" + format + QString::number(operation) + ".jpg";
            ASSERT_TRUE(RotateFlipPhotoFile(source, operation, target));
            EXPECT_EQ(QImage(target).colorSpace(), QColorSpace(QColorSpace::DisplayP3)) << operation;
        }
        // Turned in place, in its own format.
        ASSERT_EQ(RotateFlipPhotoWithBackup(source, 1), PhotoRotationResult::Done);
        EXPECT_EQ(QImage(source).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }
}

TEST_F(PhotoFixture, DamagedOrSeveralPagePicturesAreNotTurned) {
    // A truncated BMP whose header claims 16384 x 16384 pixels.
    QByteArray bmp("BM");
    // A 14-byte file header ("BM" plus 12 zero bytes) is followed by a 40-byte info header, filled
    // in field by field below.
    bmp.append(QByteArray(12, '\0'));
    const auto le32 = [](QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    bmp.append(QByteArray(40, '\0'));
    // The claimed file size is 16384 * 16384 * 3 + 54 = 805306422, which still fits in 32 bits.
    le32(bmp, 2, 16384u * 16384u * 3 + 54);
    // The pixel data would start at 54, right after the two headers.
    le32(bmp, 10, 54);
    le32(bmp, 14, 40);
    le32(bmp, 18, 16384);
    le32(bmp, 22, 16384);
    // One plane and 24 bits per pixel make the claim 3 bytes per pixel.
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    // Padding to 1024 bytes leaves the file about 800 MB short of what its header claims.
    bmp.append(QByteArray(1024 - bmp.size(), '\x7F'));

    const QByteArray jpeg = ReadAll(phototest::MakeNoisyJpeg(dir + "noise.jpg", 64, 64));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        Scene(64, 64).save(&b, "png");
    }

    // Two pages, written with libtiff.
    const QString tiff = dir + "pages.tif";
    {
        // libtiff writes the two directories directly, and each is marked FILETYPE_PAGE so it
        // counts as a separate page.
        TIFF *t = TIFFOpen(QFile::encodeName(tiff).constData(), "w");
        ASSERT_NE(t, nullptr);
        // One row is 8 pixels of 3 samples, all 200, and it is reused for every scanline of both
        // pages.
        std::vector<uchar> row(8 * 3, 200);
        for (int page = 0; page < 2; ++page) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            for (uint32_t y = 0; y < 4; ++y)
                TIFFWriteScanline(t, row.data(), y, 0);
            // Writing the directory closes the current page, so the next fields describe the
            // second page.
            TIFFWriteDirectory(t);
        }
        TIFFClose(t);
    }

    const struct {
        const char *name;
        QString path;
        QByteArray bytes; // empty: the file is there already
        PhotoRotationResult result;
    } cases[] = {
        {"huge-claiming truncated BMP", dir + "huge.bmp", bmp, PhotoRotationResult::Damaged},
        {"truncated JPEG", dir + "cut.jpg", jpeg.left(jpeg.size() * 2 / 3), PhotoRotationResult::Damaged},
        {"truncated PNG", dir + "cut.png", png.left(png.size() * 2 / 3), PhotoRotationResult::Damaged},
        {"two-page TIFF", tiff, {}, PhotoRotationResult::SeveralPages},
        {"not a picture", dir + "text.jpg", "to nie jest zdjęcie", PhotoRotationResult::NotAPicture},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The TIFF case has no bytes because it was written above.
        if (!c.bytes.isEmpty())
            WriteAll(c.path, c.bytes);
        const QByteArray before = ReadAll(c.path);
        EXPECT_EQ(RotateFlipPhotoWithBackup(c.path, 1), c.result);
        // Whatever the refusal, the file must keep its exact bytes.
        EXPECT_EQ(ReadAll(c.path), before);
        // The same output name is used in every case, so a leftover from any earlier case would
        // also fail the existence check.
        EXPECT_FALSE(RotateFlipPhotoFile(c.path, 1, dir + "out.png"));
        EXPECT_FALSE(QFileInfo::exists(dir + "out.png"));
    }
}

TEST_F(PhotoFixture, AFullDiskKeepsTheTargetOfEveryPictureWriter) {
    // The full disk is simulated by a tmpfs mount; where mounting is forbidden, the test is
    // skipped.
    if (!testsupport::TmpfsMount::Allowed(dir + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const QString source = phototest::MakeNoisyJpeg(dir + "noise.jpg", 200, 150);
    const QImage picture = Pixels(source);
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const QString folder = dir + "disk/";
        const testsupport::TmpfsMount mount(folder, 256);
        ASSERT_TRUE(mount.Mounted());
        // Old contents are placed at both targets first, so a failed write can be shown to have
        // left them in place.
        WriteAll(folder + "turned.jpg", "old turned");
        WriteAll(folder + "thumb.bmp", "old thumbnail");
        // Only the free space given by this disk kind is left, so the writes below run out of room
        // at different points.
        mount.FillLeaving(disk.freeBytes);
        EXPECT_FALSE(RotateFlipPhotoFile(source, 1, folder + "turned.jpg"));
        try {
            // The picture writer reports failure by throwing, and the error must carry errno
            // ENOSPC.
            photos::WriteImageFile(picture, folder + "thumb.bmp", "bmp");
            ADD_FAILURE() << "no error";
        } catch (const platform::FileWriteError &e) {
            EXPECT_EQ(e.ErrorNumber(), ENOSPC);
        }
        EXPECT_EQ(ReadAll(folder + "turned.jpg"), "old turned");
        EXPECT_EQ(ReadAll(folder + "thumb.bmp"), "old thumbnail");
        // Only the filler and the two old targets may remain; Hidden is included so that temporary
        // files whose names start with a dot are counted too.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"filler", "thumb.bmp", "turned.jpg"}));
    }
}

TEST_F(PhotoFixture, BrokenExifIsLeftAloneAndThePhotoStillTurns) {
    const QByteArray good = ReadAll(CameraJpeg(dir + "camera.jpg", 64, 48));
    // The TIFF header starts 6 bytes after "Exif\0\0". If the search fails, -1 + 6 = 5, which the
    // next check rejects.
    const qsizetype tiff = good.indexOf(QByteArray("Exif\0\0II", 8)) + 6;
    ASSERT_GT(tiff, 6);
    // Each broken copy overwrites bytes at an offset counted from the TIFF header, which is
    // little-endian ("II").
    const auto broken = [&](qsizetype at, QByteArray bytes) {
        QByteArray jpeg = good;
        jpeg.replace(tiff + at, bytes.size(), bytes);
        return jpeg;
    };
    const struct {
        const char *name;
        QByteArray jpeg;
    } cases[] = {
        {"IFD0 past the segment", broken(4, QByteArray("\xF0\xFF\x00\x00", 4))},
        {"IFD0 claims 65535 entries", broken(8, QByteArray("\xFF\xFF", 2))},
        {"sub-IFD past the segment", broken(8 + 2 + 5 * 12 + 8, QByteArray("\xFF\xFF\xFF\x7F", 4))},
        {"not TIFF", broken(0, "XX")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString photo = dir + "broken.jpg";
        WriteAll(photo, c.jpeg);
        QFile::remove(PhotoBackupPath(photo));
        // Broken EXIF must not stop the turn.
        EXPECT_EQ(RotateFlipPhotoWithBackup(photo, 1), PhotoRotationResult::Done);
        // The header size of 48 x 64, swapped from 64 x 48, shows that the pixels were turned.
        EXPECT_EQ(QImageReader(photo).size(), QSize(48, 64));
    }
}
