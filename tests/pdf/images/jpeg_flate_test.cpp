/*
 * Checks how images are stored. EncodeJpegFile copies a JPEG file's bytes into a MemorySink
 * unchanged and returns a description read from its frame header: size, colour space and whether
 * the CMYK samples are inverted. It runs once each for RGB, grey and Adobe-marked CMYK files.
 * EncodeBitmap is compared at two JPEG qualities, and EncodeFlate stores RGB, palette and 1-bit
 * pictures. Each stored picture is also placed in a document with WriteImageDocument and read back
 * with pdfimages or mutool, either byte for byte or pixel by pixel.
 */
#include "DocImages.h"
#include "EncodedJpeg.h"
#include "TestSupport.h"
#include "pdf/images/ImageEncoder.h"
#include "pdf/images/JpegHeader.h"
#include "platform/Exception.h"

#include <QFile>
#include <QImage>
#include <cstdio>
#include <gtest/gtest.h>

using pdf::MemorySink;
using testsupport::RunTool;

namespace {

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CMYK JPEG as image editors write it: samples stored inverted, with the Adobe marker.
QString MakeInvertedCmykJpeg(const QString &path, int width, int height, const unsigned char cmyk[4]) {
    // Each stored sample is 255 minus the channel chosen by i % 4, so cyan {255, 0, 0, 0} is
    // written as {0, 255, 255, 255} for every pixel.
    std::vector<unsigned char> samples(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<unsigned char>(255 - cmyk[i % 4]);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(testsupport::EncodedJpeg(width, height, {testsupport::Sampling::CmykWithAdobe, {}}, samples, 75));
    f.close();
    return path;
}

struct JpegCase {
    const char *name;
    // components is the channel count expected in the listing, colorSpace the name the description
    // must give, and listedColor the word the listing must show for the colour.
    QImage::Format format; // the picture saved by Qt; Format_Invalid: the CMYK file
    int components;
    const char *colorSpace;
    const char *listedColor;
};

// Lets gtest print a case by its name.
void PrintTo(const JpegCase &c, std::ostream *os) {
    *os << c.name;
}

class JpegPassThrough : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegPassThrough, KeepsTheFileBytesAndDeclaresTheColourOfItsFrameHeader) {
    const JpegCase &c = GetParam();
    const QString dir = testsupport::TestDir();
    const QString jpg = dir + c.name + ".jpg";
    const unsigned char cyan[4] = {255, 0, 0, 0};
    // Format_Invalid selects the CMYK file, which Qt does not write.
    if (c.format == QImage::Format_Invalid)
        MakeInvertedCmykJpeg(jpg, 31, 17, cyan);
    else
        ASSERT_TRUE(testsupport::MakeTestImage(31, 17, c.format).save(jpg, "JPG", 90));

    MemorySink sink;
    const auto d = pdf::EncodeJpegFile(jpg, sink);
    // The sink must hold exactly the file's bytes.
    EXPECT_EQ(sink.Data(), ReadFile(jpg));
    EXPECT_EQ(d.width, 31);
    EXPECT_EQ(d.height, 17);
    EXPECT_EQ(d.colorSpace, c.colorSpace);
    // Only the four-component file is reported as inverted CMYK.
    EXPECT_EQ(d.invertedCmyk, c.components == 4);

    const QString pdfPath = dir + c.name + ".pdf";
    testimages::WriteImageDocument(
        pdfPath, 31, 17, [&](pdf::TPdfDocument &doc) { return doc.AddImageFromFile(jpg, pdf::icJpeg); });
    const QStringList listed = testimages::ListedImage(pdfPath);
    ASSERT_GE(listed.size(), 9);
    EXPECT_EQ(listed[3], "31");
    EXPECT_EQ(listed[4], "17");
    EXPECT_EQ(listed[5], c.listedColor);
    EXPECT_EQ(listed[6], QString::number(c.components));
    EXPECT_EQ(listed[8], "jpeg");

    // Files with one or three components must come back from pdfimages -j byte for byte; the CMYK
    // file is checked by rendering instead.
    if (c.components != 4) {
        const QString prefix = dir + c.name + "-out";
        ASSERT_EQ(RunTool("pdfimages", {"-j", pdfPath, prefix}).exitCode, 0);
        EXPECT_EQ(RunTool("cmp", {prefix + "-000.jpg", jpg}).exitCode, 0);
    } else {
        // the inverted samples read back as cyan, not as their complement (near black)
        const QString png = dir + "cmyk.png";
        ASSERT_EQ(
            RunTool("mutool", {"draw", "-q", "-r", "72", "-c", "rgb", "-o", png, pdfPath, "1"}).exitCode, 0);
        const QColor centre = QImage(png).pixelColor(15, 8);
        // Cyan in RGB is (0, 255, 255), while a near-black pixel would fail the green and blue
        // bounds; the bounds leave room for the renderer's colour conversion.
        EXPECT_LT(centre.red(), 80);
        EXPECT_GT(centre.green(), 120);
        EXPECT_GT(centre.blue(), 180);
    }
}

INSTANTIATE_TEST_SUITE_P(Components, JpegPassThrough,
                         ::testing::Values(JpegCase{"rgb", QImage::Format_RGB32, 3, "DeviceRGB", "rgb"},
                                           JpegCase{"gray", QImage::Format_Grayscale8, 1, "DeviceGray",
                                                    "gray"},
                                           JpegCase{"cmyk", QImage::Format_Invalid, 4, "DeviceCMYK", "cmyk"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(JpegHeader, NotAJpegFailsWithLibjpegsMessage) {
    const QString path = testsupport::TestDir() + "picture.BMP";
    ASSERT_TRUE(testsupport::MakeTestImage(8, 8).save(path, "BMP"));
    MemorySink sink;
    try {
        pdf::EncodeJpegFile(path, sink);
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.Message().startsWith("Not a JPEG file")) << e.Message().toStdString();
    }
    // A file that is not a JPEG writes nothing to the sink before the failure, and a missing file
    // throws as well.
    EXPECT_TRUE(sink.Data().isEmpty());
    EXPECT_THROW(pdf::EncodeJpegFile(testsupport::TestDir() + "missing.jpg", sink), platform::Exception);
}

TEST(JpegStorage, BitmapIsEncodedAtTheQualityAsked) {
    MemorySink low, high;
    const QImage img = testsupport::MakeTestImage(64, 48);
    // The same 64 by 48 picture at quality 20 must encode smaller than at quality 100.
    pdf::EncodeBitmap(img, pdf::TPdfImageKind::Jpeg, false, 20, low);
    const auto d = pdf::EncodeBitmap(img, pdf::TPdfImageKind::Jpeg, false, 100, high);
    EXPECT_LT(low.Data().size(), high.Data().size());
    // The header of the encoded bytes gives the picture's size and three components.
    const pdf::JpegHeader h = pdf::ReadJpegHeader(high.Data());
    EXPECT_EQ(h.width, 64);
    EXPECT_EQ(h.height, 48);
    EXPECT_EQ(h.components, 3);
    EXPECT_EQ(d.colorSpace, "DeviceRGB");
}

::testing::AssertionResult SameRgb(const QImage &expected, const QImage &actual) {
    // Sizes are compared first, then each pixel through QColor(QRgb), which sets alpha to opaque,
    // so only red, green and blue must match. The first differing pixel is reported.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (QColor(expected.pixel(x, y)).rgb() != QColor(actual.pixel(x, y)).rgb())
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

TEST(FlateStorage, OddWidthsComeBackPixelExact) {
    // Each odd width is stored once as an RGB picture and once as an 8-bit palette picture, and
    // must come back pixel-exact.
    for (int width : {3, 5, 7}) {
        SCOPED_TRACE(width);
        const QImage rgb = testsupport::MakeTestImage(width, 6);
        QImage indexed(width, 4, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 250), qRgb(255, 255, 255)});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x)
                indexed.setPixel(x, y, uint((x + y) % 4));
        for (const QImage &img : {rgb, indexed}) {
            const bool palette = img.format() == QImage::Format_Indexed8;
            const QString path = testsupport::TestDir() + "flate.pdf";
            testimages::WriteImageDocument(path, width, img.height(), [&](pdf::TPdfDocument &doc) {
                return doc.AddImage(img, pdf::icFlate);
            });
            const QStringList listed = testimages::ListedImage(path);
            ASSERT_GE(listed.size(), 9);
            // A palette picture is listed as "index" with one component, an RGB one as "rgb" with
            // three.
            EXPECT_EQ(listed[5], palette ? "index" : "rgb");
            EXPECT_EQ(listed[6], palette ? "1" : "3");
            EXPECT_EQ(listed[8], "image");
            EXPECT_TRUE(SameRgb(img, testimages::ExtractPng(path)));
        }
    }
}

TEST(FlateStorage, OneBitPictureBecomesEightBitIndexedWithFullLookup) {
    QImage mono(9, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(4, 1, 0);
    MemorySink sink;
    const auto d = pdf::EncodeFlate(mono, sink);
    EXPECT_EQ(d.colorSpace, "Indexed");
    // A 1-bit picture is stored with 8 bits per component under an Indexed colour space.
    EXPECT_EQ(d.bitsPerComponent, 8);
    EXPECT_EQ(d.indexedLookup.size(), 1792);
    // The lookup starts with the two table colours, and the third entry, beyond the two-colour
    // table, reads 000000.
    EXPECT_TRUE(d.indexedLookup.startsWith("000000 FFFFFF 000000 "));
    const QString path = testsupport::TestDir() + "mono-flate.pdf";
    testimages::WriteImageDocument(path, 9, 3,
                                   [&](pdf::TPdfDocument &doc) { return doc.AddImage(mono, pdf::icFlate); });
    EXPECT_TRUE(SameRgb(mono, testimages::ExtractPng(path)));
}

TEST(FlateStorage, PaletteWithoutColoursIsRefused) {
    // An Indexed8 image with no colour table is refused with "Palette error".
    QImage noPalette(4, 4, QImage::Format_Indexed8);
    MemorySink sink;
    try {
        pdf::EncodeFlate(noPalette, sink);
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "Palette error");
    }
}

} // namespace
