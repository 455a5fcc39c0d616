/*
 * Checks that encoding a photo in strips gives the same JPEG bytes and size as encoding the whole
 * bitmap at once. The sources are JPEGs of many shapes and kinds (grey, CMYK, progressive, with a
 * colour profile) plus PNG, WebP and transparent PNG. Each is rendered under every setting from
 * Renders(). Encode sends to-width renders to EncodePictureToWidth and all others to
 * EncodeCaptionedPicture, once for each RenderPath. The strips result's inStrips flag is then
 * compared with the path each source is expected to take.
 */
#include "photos/PhotoRender.h"

#include "PhotoTestHelpers.h"

#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>
#include <jpeglib.h>

using phototest::PhotoFixture;

namespace {

// Camera-like content: gradients, texture and noise, so scaling and encoding have work to do.
QImage PhotoLike(int w, int h, int seed) {
    // RGB32 has no alpha, so these photos are opaque unless PartlyTransparent converts them.
    QImage img(w, h, QImage::Format_RGB32);
    // seed + 1 keeps seed 0 from starting the generator at zero; equal seeds always give identical
    // pictures, so fixtures are reproducible.
    quint32 s = 2654435761u * quint32(seed + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel advances the 32-bit state by one multiply-add step, which wraps on
            // overflow.
            s = s * 1664525u + 1013904223u;
            // The top five bits give 0..31; subtracting 16 centres the noise at -16..15.
            const int noise = int(s >> 27) - 16;
            // A repeating diagonal texture of period 17 with values -8..8, shifted by the seed.
            const int tex = ((x / 3 + y / 5 + seed) % 17) - 8;
            // The red, green and blue channels follow a horizontal, a vertical and a diagonal
            // gradient. qBound keeps each channel in 0..255 after texture and noise are added.
            img.setPixel(x, y,
                         qRgb(qBound(0, 40 + 170 * x / w + tex + noise, 255),
                              qBound(0, 60 + 150 * y / h + noise, 255),
                              qBound(0, 220 - 160 * (x + y) / (w + h) + tex, 255)));
        }
    return img;
}

// A failed save is reported but the path is still returned, so the source list builds. A null
// format lets Qt choose from the suffix; quality defaults to 92.
QString SavePhoto(const QString &path, const QImage &img, const char *format = nullptr, int quality = 92) {
    EXPECT_TRUE(img.save(path, format, quality)) << path.toStdString();
    return path;
}

// A band across the middle at half alpha: the photo must be drawn over the white picture.
QImage PartlyTransparent(const QImage &photo) {
    // ARGB32 is needed so the band's alpha can be set.
    QImage img = photo.convertToFormat(QImage::Format_ARGB32);
    // Rows from a third to half the height. For example, height 190 gives rows 63 to 94.
    for (int y = img.height() / 3; y < img.height() / 2; ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (img.pixel(x, y) & 0x00FFFFFF) | 0x80000000);
    return img;
}

QString SaveProgressiveJpeg(const QString &path, const QImage &img) {
    QImageWriter writer(path, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(img));
    return path;
}

// A JPEG carrying a colour profile other than sRGB: drawn as stored, without colour conversion.
QString SaveWithProfile(const QString &path, QImage img) {
    // The profile is attached to the image, and the .jpg suffix makes SavePhoto write it as JPEG.
    img.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    return SavePhoto(path, img);
}

// A four-component (CMYK, Adobe-inverted as cameras and Photoshop write it) JPEG through
// libjpeg, which Qt cannot write.
QString SaveCmykJpeg(const QString &path, const QImage &rgb) {
    // Returns an empty path if the file cannot be opened.
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return {};
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    // Four input components with JCS_CMYK must be set before jpeg_set_defaults, which reads the
    // colour space.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(rgb.width()) * 4);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // k is the brightest channel, and the other three are stretched by 255 / k. For
            // example, (100, 50, 0) gives k = 100 and samples 255, 127, 0, 100; black gives all
            // zeros.
            const int k = std::max({qRed(p), qGreen(p), qBlue(p)});
            JSAMPLE *o = &row[size_t(x) * 4];
            o[0] = JSAMPLE(k ? qRed(p) * 255 / k : 0);
            o[1] = JSAMPLE(k ? qGreen(p) * 255 / k : 0);
            o[2] = JSAMPLE(k ? qBlue(p) * 255 / k : 0);
            o[3] = JSAMPLE(k);
        }
        // libjpeg takes an array of row pointers; one row is written per call.
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the compressed data to the file before the struct is destroyed and the
    // file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
}

// maxWidth and maxHeight of -1 mark unscaled renders. With toWidth set, only maxWidth and frame
// are used.
struct Render {
    const char *name;
    int maxWidth, maxHeight;
    bool frame;
    photos::PhotoCaption caption;
    bool toWidth = false;
};

// The text is always white; only size and boldness vary.
PhotoTextStyle Font(int size, bool bold) {
    PhotoTextStyle font;
    font.fontName = "Tahoma";
    font.fontSize = size;
    font.fontColor = 0xFFFFFF;
    font.bold = bold;
    return font;
}

// Every caption and stamp mode, with and without the frame, unscaled and scaled.
std::vector<Render> Renders() {
    // Polish letters make the caption and stamp text non-ASCII.
    const QString title = QString::fromUtf8("Zażółć gęślą jaźń");
    const QString stamp = QString::fromUtf8("Autor zdjęć: Łucja");
    // The caption fields are title, a 0/1/2 position, a bool, a colour, a font and a stamp. Going
    // by the case names, the number picks left, centre or right and the bool picks the top edge.
    return {
        {"bare, unscaled", -1, -1, false, {}},
        {"framed, unscaled", -1, -1, true, {}},
        {"framed, 900 x 600", 900, 600, true, {}},
        {"framed, 210 x 205", 210, 205, true, {}},
        {"framed, 60 x 60", 60, 60, true, {}},
        {"title left on top", -1, -1, true, {title, 0, true, 0xFF, Font(14, false), ""}},
        {"title centred at the bottom", 900, 600, true, {title, 1, false, 0xE1FFFF, Font(12, true), ""}},
        {"title right on top, no frame", -1, -1, false, {title, 2, true, 0x40, Font(20, false), ""}},
        {"title and stamp", 900, 600, true, {title, 1, true, 0xFF00, Font(14, false), stamp}},
        {"title at the bottom and stamp", -1, -1, false, {title, 0, false, 0xFF00, Font(9, true), stamp}},
        {"stamp only, framed", -1, -1, true, {"", 1, true, 0x808080, Font(14, false), stamp}},
        {"stamp only, scaled", 300, 250, false, {"", 1, true, 0x808080, Font(14, true), stamp}},
        {"title-page photo", 9999999, 0, false, {}, true},
    };
}

// Which sources the strips take: every JPEG, except that a grey one Qt enlarges or reduces
// less than twice (and is under a megapixel) is scaled through a painter, whole; of the other
// formats an opaque photo when it is enlarged (decoded whole, the picture made in bands).
enum class Path { Strips, Whole, Either, WhenEnlarged };
struct Source {
    const char *name;
    QString path;
    Path expected;
};

// For to-width renders, maxHeight and the caption are ignored.
photos::EncodedPicture Encode(const Source &s, const Render &r, photos::RenderPath path) {
    if (r.toWidth)
        return photos::EncodePictureToWidth(s.path, r.maxWidth, r.frame, path);
    return photos::EncodeCaptionedPicture(s.path, r.maxWidth, r.maxHeight, r.frame, r.caption, path);
}

} // namespace

TEST_F(PhotoFixture, StripsWriteTheBytesOfTheWholeBitmap) {
    // A grey 1100 x 1000 picture, also used reduced to 301 x 221 as the small grey source.
    const QImage grey = PhotoLike(1100, 1000, 5).convertToFormat(QImage::Format_Grayscale8);
    const std::vector<Source> sources = {
        {"odd size", SavePhoto(dir + "odd.jpg", PhotoLike(333, 257, 1)), Path::Strips},
        {"portrait", SavePhoto(dir + "portrait.jpg", PhotoLike(257, 401, 2)), Path::Strips},
        {"larger than the limits", SavePhoto(dir + "large.jpg", PhotoLike(1601, 1203, 3)), Path::Strips},
        // Wide enough that bands are ten rows: caption bands lie across band edges.
        {"wide", SavePhoto(dir + "wide.jpg", PhotoLike(6554, 150, 11)), Path::Strips},
        {"1 x 1000", SavePhoto(dir + "thin.jpg", PhotoLike(1, 1000, 4)), Path::Strips},
        {"1000 x 1", SavePhoto(dir + "flat.jpg", PhotoLike(1000, 1, 4)), Path::Strips},
        {"tiny", SavePhoto(dir + "tiny.jpg", PhotoLike(7, 9, 4)), Path::Strips},
        {"greyscale", SavePhoto(dir + "grey.jpg", grey), Path::Either},
        {"small greyscale", SavePhoto(dir + "grey-small.jpg", grey.scaled(301, 221)), Path::Either},
        {"CMYK", SaveCmykJpeg(dir + "cmyk.jpg", PhotoLike(451, 303, 6)), Path::Strips},
        {"progressive", SaveProgressiveJpeg(dir + "progressive.jpg", PhotoLike(515, 389, 8)), Path::Strips},
        {"colour profile", SaveWithProfile(dir + "profile.jpg", PhotoLike(389, 515, 9)), Path::Strips},
        {"PNG", SavePhoto(dir + "photo.png", PhotoLike(211, 173, 7), "png"), Path::WhenEnlarged},
        {"lossless WebP", SavePhoto(dir + "photo.webp", PhotoLike(173, 211, 10), "webp", 100),
         Path::WhenEnlarged},
        {"PNG with an opaque alpha channel",
         SavePhoto(dir + "opaque.png", PhotoLike(190, 150, 12).convertToFormat(QImage::Format_ARGB32), "png"),
         Path::WhenEnlarged},
        {"PNG partly transparent",
         SavePhoto(dir + "clear.png", PartlyTransparent(PhotoLike(150, 190, 13)), "png"), Path::Whole},
    };
    // These checks confirm each fixture decodes as intended before any comparison depends on it.
    ASSERT_EQ(QImageReader(dir + "cmyk.jpg").read().format(), QImage::Format_RGB32)
        << "CMYK fixture readable";
    ASSERT_EQ(QImageReader(dir + "grey.jpg").read().format(), QImage::Format_Grayscale8) << "grey fixture";
    ASSERT_TRUE(QImageReader(dir + "profile.jpg").read().colorSpace().isValid()) << "profile fixture";

    // Counts grey renders that went through strips, since either path is allowed for them.
    int greyInStrips = 0;
    for (const Source &s : sources)
        for (const Render &r : Renders()) {
            SCOPED_TRACE(std::string(s.name) + ", " + r.name);
            const photos::EncodedPicture whole = Encode(s, r, photos::RenderPath::WholeBitmap);
            const photos::EncodedPicture strips = Encode(s, r, photos::RenderPath::Strips);
            ASSERT_FALSE(whole.jpeg.isEmpty());
            // Both paths must report the same picture size and produce byte-identical JPEGs.
            EXPECT_EQ(strips.size, whole.size);
            EXPECT_TRUE(strips.jpeg == whole.jpeg)
                << strips.jpeg.size() << " bytes, whole " << whole.jpeg.size();
            // WhenEnlarged sources are expected in strips only for the to-width render, whose
            // 9999999 width enlarges every photo.
            if (s.expected == Path::WhenEnlarged)
                EXPECT_EQ(strips.inStrips, r.toWidth);
            else if (s.expected != Path::Either)
                EXPECT_EQ(strips.inStrips, s.expected == Path::Strips);
            else
                greyInStrips += strips.inStrips;
        }
    // Requires that at least one grey render actually took the strips path.
    EXPECT_GT(greyInStrips, 0) << "grey photos are scaled in strips where Qt scales them by area";
}
