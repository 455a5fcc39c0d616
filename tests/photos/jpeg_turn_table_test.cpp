// Every turn of a JPEG says truly what the file has become, whether its blocks were moved
// (whole edge blocks) or it was decoded and encoded anew: the size in its EXIF, its chroma
// sampling, its colour model and its JFIF density, checked with TurboJPEG's decoder; a CMYK
// photo shows the same colours in PDF readers; and a refused turn leaves nothing behind.
#include "photos/PhotoRotation.h"

#include "ExifFixture.h"
#include "PhotoTestHelpers.h"
#include "SampledJpeg.h"
#include "tests/pdf/images/DocImages.h"

#include <QImage>

#include <jpeglib.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

using phototest::PhotoFixture;
using phototest::Psnr;
using phototest::ReadAll;
using phototest::WriteAll;

namespace {

// A photograph-like scene with colour detail across and down, `n` samples a pixel.
std::vector<unsigned char> Scene(int w, int h, int n) {
    std::vector<unsigned char> s(size_t(w) * size_t(h) * size_t(n));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                s[(size_t(y) * size_t(w) + size_t(x)) * size_t(n) + size_t(c)] = static_cast<unsigned char>(
                    127 + 110 * std::sin(x * (0.17 + 0.11 * c) + y * (0.05 + 0.07 * c) + c));
    return s;
}

QByteArray Owned(unsigned char *buffer, unsigned long size) {
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    tjFree(buffer);
    return bytes;
}

// TurboJPEG's YCbCr (or grey) JPEG of the scene; it starts with a JFIF segment (1:1, no unit).
QByteArray TjJpeg(int w, int h, int subsampling) {
    const int format = subsampling == TJSAMP_GRAY ? TJPF_GRAY : TJPF_RGB;
    const std::vector<unsigned char> pixels = Scene(w, h, tjPixelSize[format]);
    tjhandle tj = tjInitCompress();
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, pixels.data(), w, 0, h, format, &buffer, &size, subsampling, 92, 0), 0);
    tjDestroy(tj);
    return Owned(buffer, size);
}

// A CMYK JPEG as image editors write it: plain CMYK (no colour transform) with the Adobe
// segment, the samples stored inverted; or, as some other programs write it, without the segment
// (the samples then count as plain ink).
QByteArray CmykJpeg(int w, int h, bool adobe = true) {
    std::vector<unsigned char> pixels = Scene(w, h, 4);
    for (unsigned char &sample : pixels)
        sample = static_cast<unsigned char>(255 - sample / 2); // light inks, stored inverted
    return phototest::EncodedJpeg(
        w, h, {adobe ? phototest::Sampling::CmykWithAdobe : phototest::Sampling::Cmyk, {}}, pixels);
}

struct Segment {
    unsigned char marker;
    QByteArray bytes; // the whole segment, marker included
};

// The segments before the first scan.
std::vector<Segment> Segments(const QByteArray &jpeg) {
    std::vector<Segment> list;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0xDA) {
        const qsizetype length = 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
        list.push_back({uchar(jpeg[i + 1]), jpeg.mid(i, length)});
        i += length;
    }
    return list;
}

bool IsJfif(const Segment &s) {
    return s.marker == 0xE0 && s.bytes.mid(4, 5) == QByteArray("JFIF\0", 5);
}

// The JFIF density: unit, across, down; all -1 without a JFIF segment.
struct Jfif {
    int unit = -1, x = -1, y = -1;
    friend bool operator==(const Jfif &, const Jfif &) = default;
};

Jfif JfifOf(const QByteArray &jpeg) {
    for (const Segment &s : Segments(jpeg))
        if (IsJfif(s))
            return {uchar(s.bytes[11]), uchar(s.bytes[12]) << 8 | uchar(s.bytes[13]),
                    uchar(s.bytes[14]) << 8 | uchar(s.bytes[15])};
    return {};
}

// The Adobe segments' colour transforms (0 none, 1 YCbCr, 2 YCCK).
std::vector<int> AdobeTransforms(const QByteArray &jpeg) {
    std::vector<int> transforms;
    for (const Segment &s : Segments(jpeg))
        if (s.marker == 0xEE && s.bytes.mid(4, 5) == "Adobe")
            transforms.push_back(uchar(s.bytes[15]));
    return transforms;
}

QByteArray WithoutJfif(const QByteArray &jpeg) {
    QByteArray out = jpeg.left(2);
    qsizetype end = 2;
    for (const Segment &s : Segments(jpeg)) {
        if (!IsJfif(s))
            out += s.bytes;
        end += s.bytes.size();
    }
    return out + jpeg.mid(end);
}

QByteArray WithJfifDensity(QByteArray jpeg, int unit, int x, int y) {
    const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
    jpeg[at + 7] = char(unit);
    jpeg[at + 8] = char(x >> 8), jpeg[at + 9] = char(x & 0xFF);
    jpeg[at + 10] = char(y >> 8), jpeg[at + 11] = char(y & 0xFF);
    return jpeg;
}

// The segment put right after SOI (a camera's EXIF comes first) or after the JFIF segment.
QByteArray Inserted(const QByteArray &jpeg, const QByteArray &segment, bool first) {
    QByteArray out = jpeg;
    const std::vector<Segment> list = Segments(jpeg);
    const qsizetype at = !first && !list.empty() && IsJfif(list[0]) ? 2 + list[0].bytes.size() : 2;
    return out.insert(at, segment);
}

// What TurboJPEG's decoder makes of a JPEG: its header and its samples (RGB, grey or CMYK).
struct Decoded {
    int width = 0, height = 0, subsampling = -1, colorspace = -1;
    int n = 0;
    std::vector<unsigned char> samples;
};

Decoded Decode(const QByteArray &jpeg) {
    Decoded d;
    tjhandle tj = tjInitDecompress();
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    if (tjDecompressHeader3(tj, bytes, static_cast<unsigned long>(jpeg.size()), &d.width, &d.height,
                            &d.subsampling, &d.colorspace) == 0) {
        const int format = d.colorspace == TJCS_GRAY                                ? TJPF_GRAY
                           : d.colorspace == TJCS_CMYK || d.colorspace == TJCS_YCCK ? TJPF_CMYK
                                                                                    : TJPF_RGB;
        d.n = tjPixelSize[format];
        d.samples.resize(size_t(d.width) * size_t(d.height) * size_t(d.n));
        if (tjDecompress2(tj, bytes, static_cast<unsigned long>(jpeg.size()), d.samples.data(), d.width, 0,
                          d.height, format, TJFLAG_STOPONWARNING) != 0)
            d.samples.clear();
    }
    tjDestroy(tj);
    return d;
}

// The samples as a picture Qt turns without touching their values (CMYK as RGBA).
QImage AsImage(const Decoded &d) {
    const QImage::Format format = d.n == 1   ? QImage::Format_Grayscale8
                                  : d.n == 3 ? QImage::Format_RGB888
                                             : QImage::Format_RGBA8888;
    return QImage(d.samples.data(), d.width, d.height, d.width * d.n, format).copy();
}

int QuarterTurned(int subsampling) {
    return subsampling == TJSAMP_422 ? TJSAMP_440 : subsampling == TJSAMP_440 ? TJSAMP_422 : subsampling;
}

const char *SubsamplingName(int s) {
    switch (s) {
    case TJSAMP_444:
        return "4:4:4";
    case TJSAMP_422:
        return "4:2:2";
    case TJSAMP_420:
        return "4:2:0";
    case TJSAMP_440:
        return "4:4:0";
    case TJSAMP_411:
        return "4:1:1";
    case TJSAMP_GRAY:
        return "grey";
    default:
        return "other";
    }
}

struct Source {
    const char *name;
    QByteArray jpeg;
    bool exif = false;
};

// The sources: every chroma sampling, CMYK and grey, with the markers cameras and editors write.
std::vector<Source> Sources(int w, int h) {
    using phototest::ExifSegment;
    return {
        {"4:2:0, EXIF first (its size in SHORTs), no JFIF: a camera's",
         Inserted(WithoutJfif(TjJpeg(w, h, TJSAMP_420)), ExifSegment(w, h, 3), true), true},
        {"4:4:4, JFIF 300 x 150 dpi, then EXIF",
         Inserted(WithJfifDensity(TjJpeg(w, h, TJSAMP_444), 1, 300, 150), ExifSegment(w, h), false), true},
        {"4:2:2, JFIF aspect 1:2 (no unit)", WithJfifDensity(TjJpeg(w, h, TJSAMP_422), 0, 1, 2)},
        {"4:2:2, EXIF first with each side as two SHORTs (side, 0): a Kodak camera's",
         Inserted(WithoutJfif(TjJpeg(w, h, TJSAMP_422)), ExifSegment(w, h, 3, 2), true), true},
        {"4:4:0, no JFIF, EXIF first",
         Inserted(WithoutJfif(TjJpeg(w, h, TJSAMP_440)), ExifSegment(w, h), true), true},
        {"4:2:0 with an Adobe segment saying YCbCr, no JFIF: an editor's",
         Inserted(WithoutJfif(TjJpeg(w, h, TJSAMP_420)),
                  QByteArray("\xFF\xEE\x00\x0E"
                             "Adobe\x00\x64\x00\x00\x00\x00\x01",
                             16),
                  true)},
        {"grey, no markers", WithoutJfif(TjJpeg(w, h, TJSAMP_GRAY))},
        {"CMYK with the Adobe segment", CmykJpeg(w, h)},
    };
}

} // namespace

TEST_F(PhotoFixture, EveryTurnSaysWhatThePictureHasBecome) {
    // 64 x 48 is whole blocks for every sampling (the blocks are moved); 70 x 50 is not (the
    // picture is encoded anew at quality 95).
    for (const QSize size : {QSize(64, 48), QSize(70, 50)}) {
        const bool whole = size.width() % 16 == 0 && size.height() % 16 == 0;
        for (const Source &source : Sources(size.width(), size.height())) {
            const Decoded before = Decode(source.jpeg);
            ASSERT_FALSE(before.samples.empty()) << source.name;
            const Jfif jfif = JfifOf(source.jpeg);
            for (const auto &turn : phototest::kPhotoTurns) {
                SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", " +
                             source.name + ", " + turn.name);
                const QString photo = dir + "foto.jpg";
                WriteAll(photo, source.jpeg);
                QFile::remove(PhotoBackupPath(photo));
                ASSERT_EQ(RotateFlipPhotoWithBackup(photo, turn.operation), PhotoRotationResult::Done);
                const QByteArray turned = ReadAll(photo);
                EXPECT_EQ(ReadAll(PhotoBackupPath(photo)), source.jpeg);
                const Decoded after = Decode(turned);
                ASSERT_FALSE(after.samples.empty());
                const bool quarter = turn.operation <= 2;
                const QSize expectedSize = quarter ? size.transposed() : size;
                ASSERT_EQ(QSize(after.width, after.height), expectedSize);

                // The chroma as fine as it was, across and down the turned picture.
                const int subsampling = quarter ? QuarterTurned(before.subsampling) : before.subsampling;
                EXPECT_STREQ(SubsamplingName(after.subsampling), SubsamplingName(subsampling));
                // CMYK stays CMYK, with one Adobe segment that tells its coding; an Adobe segment
                // saying YCbCr stays with a YCbCr picture; none is added to another.
                EXPECT_EQ(after.n, before.n);
                const std::vector<int> adobe = AdobeTransforms(turned);
                if (before.n == 4) {
                    ASSERT_EQ(adobe.size(), 1u);
                    EXPECT_EQ(adobe[0], after.colorspace == TJCS_YCCK ? 2 : 0);
                } else {
                    EXPECT_EQ(adobe, AdobeTransforms(source.jpeg));
                }

                // The same picture, turned: moved blocks decode alike, a new encoding comes close.
                const QImage expected = phototest::TurnedLikeThePhoto(AsImage(before), turn.operation);
                EXPECT_GT(Psnr(AsImage(after), expected), whole ? 45.0 : 33.0);

                // The JFIF density goes with the picture, where there was one; none is added.
                const Jfif expectedJfif = quarter ? Jfif{jfif.unit, jfif.y, jfif.x} : jfif;
                EXPECT_EQ(JfifOf(turned), expectedJfif)
                    << JfifOf(turned).unit << " " << JfifOf(turned).x << " x " << JfifOf(turned).y;
                if (source.exif) {
                    const phototest::ExifFacts exif = phototest::ReadExif(turned);
                    EXPECT_EQ(exif.orientation, 1);
                    EXPECT_EQ(QSize(int(exif.pixelWidth), int(exif.pixelHeight)), expectedSize);
                    EXPECT_EQ(exif.xResolution, quarter ? 72u : 300u);
                    EXPECT_EQ(exif.date, "2024:07:01 12:34:56");
                }
            }
        }
    }
}

namespace {

// The first page of a PDF drawn by poppler at 72 dpi (one pixel a point).
QImage RenderWithPoppler(const QString &pdf) {
    const auto r =
        testsupport::RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, pdf + "-poppler"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QImage(pdf + "-poppler.png").convertToFormat(QImage::Format_RGB888);
}

QImage RenderWithMupdf(const QString &pdf) {
    return testimages::RenderWithMutool(pdf, "rgb").convertToFormat(QImage::Format_RGB888);
}

// The JPEG file placed unchanged on a page of its size by the program's PDF writer.
QString PdfOf(const QString &jpeg, const QSize &size) {
    return testimages::WriteImageDocument(
        jpeg + ".pdf", size.width(), size.height(),
        [&](pdf::TPdfDocument &doc) { return doc.AddImageFromFile(jpeg, pdf::icJpeg); });
}

} // namespace

TEST_F(PhotoFixture, ATurnedCmykPhotoShowsItsColoursInPdfReaders) {
    for (const QSize size : {QSize(64, 48), QSize(70, 50)})
        for (const bool adobe : {true, false}) {
            const QString name = QString::number(size.width()) + (adobe ? "-adobe" : "-plain");
            const QString original = dir + "cmyk" + name + ".jpg";
            const QByteArray cmyk = CmykJpeg(size.width(), size.height(), adobe);
            WriteAll(original, cmyk);
            const QString originalPdf = PdfOf(original, size);
            for (const int operation : {1, 4}) {
                SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                             (adobe ? ", with" : ", without") + " an Adobe segment, operation " +
                             std::to_string(operation));
                const QString photo = dir + "turned" + name + "-" + QString::number(operation) + ".jpg";
                WriteAll(photo, cmyk);
                ASSERT_EQ(RotateFlipPhotoWithBackup(photo, operation), PhotoRotationResult::Done);
                const QSize turnedSize = operation == 1 ? size.transposed() : size;
                const QString turnedPdf = PdfOf(photo, turnedSize);
                for (const auto render : {RenderWithPoppler, RenderWithMupdf}) {
                    const QImage expected = phototest::TurnedLikeThePhoto(render(originalPdf), operation);
                    const QImage shown = render(turnedPdf);
                    ASSERT_EQ(shown.size(), turnedSize);
                    // Colours compared over areas of 8 x 8 pixels: a renderer may place an image's
                    // pixels half a pixel off, which a mirror doubles. Markers that do not fit the
                    // picture gave below 20 dB here.
                    const auto areas = [](const QImage &image) {
                        return image.scaled(image.size() / 8, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
                    };
                    EXPECT_GT(Psnr(areas(shown), areas(expected)), 26.0);
                }
            }
        }
}

TEST_F(PhotoFixture, ARefusedTurnLeavesNoBackupBehind) {
    const QByteArray jpeg = TjJpeg(70, 50, TJSAMP_420);
    testimages::WriteRgbTiff(dir + "pages.tif",
                             {QImage(8, 4, QImage::Format_RGB32), QImage(8, 4, QImage::Format_RGB32)});
    const struct {
        const char *name;
        QString path;
        QByteArray bytes; // empty: the file is there already
        PhotoRotationResult result;
    } cases[] = {
        {"cut-off JPEG", dir + "cut.jpg", jpeg.left(jpeg.size() * 2 / 3), PhotoRotationResult::Damaged},
        {"GIF", dir + "anim.gif",
         QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"),
         PhotoRotationResult::FormatNotWritable},
        {"two-page TIFF", dir + "pages.tif", {}, PhotoRotationResult::SeveralPages},
        {"not a picture", dir + "text.jpg", "to nie jest zdjęcie", PhotoRotationResult::NotAPicture},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.isEmpty())
            WriteAll(c.path, c.bytes);
        const QByteArray before = ReadAll(c.path);
        EXPECT_EQ(RotateFlipPhotoWithBackup(c.path, 1), c.result);
        EXPECT_EQ(ReadAll(c.path), before);
        EXPECT_FALSE(QFileInfo::exists(PhotoBackupPath(c.path)));
    }
}

TEST_F(PhotoFixture, APhotoThatCannotBeReplacedKeepsNoNewBackupAndAnOldOneStays) {
    const QString photo = dir + "locked.jpg";
    WriteAll(photo, TjJpeg(64, 48, TJSAMP_420));
    const QByteArray before = ReadAll(photo);
    // Read-only for anyone but root; immutable for root, where the file system allows it.
    const bool root = geteuid() == 0;
    if (root ? testsupport::RunTool("chattr", {"+i", photo}).exitCode != 0
             : !QFile::setPermissions(photo, QFile::ReadOwner))
        GTEST_SKIP() << "cannot make a file unreplaceable here";
    int error = 0;
    const PhotoRotationResult made = RotateFlipPhotoWithBackup(photo, 1, &error);
    const bool backupLeft = QFileInfo::exists(PhotoBackupPath(photo));
    WriteAll(PhotoBackupPath(photo), "old backup");
    const PhotoRotationResult kept = RotateFlipPhotoWithBackup(photo, 1);
    if (root)
        testsupport::RunTool("chattr", {"-i", photo});
    else
        QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner);

    EXPECT_EQ(made, PhotoRotationResult::NotCopiedBack);
    EXPECT_EQ(error, root ? EPERM : EACCES);
    EXPECT_FALSE(backupLeft);
    EXPECT_EQ(kept, PhotoRotationResult::NotCopiedBack);
    EXPECT_EQ(ReadAll(PhotoBackupPath(photo)), "old backup");
    EXPECT_EQ(ReadAll(photo), before);
}
