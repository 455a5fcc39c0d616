/*
 * Checks the CCITT fax encoders in four ways: exact bit strings for small rows, the image
 * description each coding yields, refusals, and round trips. In a round trip, documents made by
 * the document writer are decoded by pdfimages and mutool and compared pixel by pixel. Pattern
 * builds bilevel images whose rows exercise the coding modes, through Mono and SetBlack, which
 * hide which palette index is white. Encode runs EncodeBitmap into a memory sink and hands back
 * the bytes along with the description.
 */
#include "DocImages.h"
#include "TestSupport.h"
#include "pdf/images/ImageEncoder.h"
#include "pdf/images/PdfCCITT.h"
#include "platform/Exception.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using pdf::MemorySink;
using pdf::TPdfImageKind;
using testsupport::RunTool;

namespace {

// Spells bytes as '0' and '1' characters, most significant bit first, so encoded streams compare
// with code tables as text.
QByteArray Bits(const QByteArray &bytes) {
    QByteArray s;
    for (char c : bytes)
        for (int b = 7; b >= 0; --b)
            s.append((uchar(c) >> b) & 1 ? '1' : '0');
    return s;
}

// Codes followed by zero bits up to the byte boundary.
QByteArray Padded(QByteArray bits) {
    while (bits.size() % 8)
        bits.append('0');
    return bits;
}

// Builds an all-white 1-bit image; the fill index is the white entry of whichever palette was
// chosen, 1 by default and 0 when white comes first.
QImage Mono(int width, int height, bool whiteFirstPalette = false) {
    QImage img(width, height, QImage::Format_Mono);
    if (whiteFirstPalette)
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    else
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    img.fill(whiteFirstPalette ? 0 : 1);
    return img;
}

void SetBlack(QImage &img, int x, int y, bool black) {
    // Whichever index is brighter is white, so with the default palette a black pixel gets index
    // 0, and with a white-first palette index 1.
    const bool whiteIsZero = qGray(img.color(0)) > qGray(img.color(1));
    img.setPixel(x, y, black == whiteIsZero ? 1 : 0);
}

bool IsBlack(const QImage &img, int x, int y) {
    // Judges by palette colour, so images with either palette, and decoded PNGs, compare alike.
    return qGray(img.pixel(x, y)) < 128;
}

// Rows that drive every coding mode: blank and full rows, single pixels at both ends, short and
// long runs, rows repeated or shifted by one to three pixels (vertical mode) or more
// (horizontal and pass modes), and noise.
QImage Pattern(int width, int height, bool whiteFirstPalette = false) {
    QImage img = Mono(width, height, whiteFirstPalette);
    std::uint32_t seed = 12345u + std::uint32_t(width);
    // Seeded from the width, so each width gets its own repeatable rows.
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(n));
    };
    std::vector<bool> row(std::size_t(width), false);
    for (int y = 0; y < height; ++y) {
        switch (y % 9) {
        case 0:
            std::fill(row.begin(), row.end(), false);
            break;
        case 1:
            std::fill(row.begin(), row.end(), true);
            break;
        case 2:
            std::fill(row.begin(), row.end(), false);
            row.front() = true;
            row.back() = true;
            break;
        case 3: { // runs of random length, some long
            bool colour = rnd(2);
            for (int x = 0; x < width;) {
                // One run in five is up to 2000 pixels, long enough to need make-up codes.
                int run = rnd(5) == 0 ? 1 + rnd(2000) : 1 + rnd(12);
                for (int i = 0; i < run && x < width; ++i, ++x)
                    row[std::size_t(x)] = colour;
                colour = !colour;
            }
            break;
        }
        case 4:
            break; // same as the row above
        case 5:
            // Shifts the kept row left by 1 to 3 pixels; the min with width - 1 keeps the rotation
            // point inside the row, so a 1-pixel row rotates by 0.
            std::rotate(row.begin(), row.begin() + std::min(width - 1, 1 + rnd(3)), row.end());
            break;
        case 6:
            // Shifts of 4 to 43 pixels, beyond the reach of vertical mode.
            std::rotate(row.begin(), row.begin() + std::min(width - 1, 4 + rnd(40)), row.end());
            break;
        case 7:
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = rnd(3) == 0;
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = (x / 3) % 2;
            break;
        }
        for (int x = 0; x < width; ++x)
            SetBlack(img, x, y, row[std::size_t(x)]);
    }
    return img;
}

pdf::TPdfImageDescription Encode(const QImage &img, TPdfImageKind kind, QByteArray *data, bool mask = false) {
    MemorySink sink;
    auto d = pdf::EncodeBitmap(img, kind, mask, 100, sink);
    *data = sink.Data();
    return d;
}

TEST(Ccitt, KnownCodes) {
    QByteArray data;
    // T.6: one all-white row of 8 pixels is V0, then the end-of-facsimile block
    Encode(Mono(8, 1), TPdfImageKind::Ccitt42, &data);
    // The 1 + 12 + 12 bits pad to four bytes.
    EXPECT_EQ(Bits(data), Padded("1"
                                 "000000000001"
                                 "000000000001"));
    // T.4 1-D: eight white pixels are the white terminating code for 8 alone
    Encode(Mono(8, 1), TPdfImageKind::Ccitt31, &data);
    // This 1-D T.4 stream has no EOL: 10011 is padded to 10011000.
    EXPECT_EQ(Bits(data), Padded("10011"));
    // a row that begins black begins with the white code for 0
    QImage img = Mono(8, 1);
    SetBlack(img, 0, 0, true);
    Encode(img, TPdfImageKind::Ccitt31, &data);
    EXPECT_EQ(Bits(data), Padded("00110101"
                                 "010"
                                 "1111"));
    // T.4 2-D: EOL and tag 1 before the first row (1-D), EOL and tag 0 before the next (2-D, V0)
    Encode(Mono(8, 2), TPdfImageKind::Ccitt32, &data);
    EXPECT_EQ(Bits(data), Padded("000000000001"
                                 "1"
                                 "10011"
                                 "000000000001"
                                 "0"
                                 "1"));
    // a white run of 2700: extended make-up 2560, make-up 128, terminating 12
    Encode(Mono(2700, 1), TPdfImageKind::Ccitt31, &data);
    // 2560 + 128 + 12 = 2700, padded from 23 bits to 24.
    EXPECT_EQ(Bits(data), Padded("000000011111"
                                 "10010"
                                 "001000"));
}

TEST(Ccitt, DictionaryValuesFollowTheCoding) {
    QByteArray data;
    const QImage img = Pattern(9, 5);
    struct Case {
        TPdfImageKind kind;
        int k;
    } cases[] = {{TPdfImageKind::Ccitt31, 0}, {TPdfImageKind::Ccitt32, 4}, {TPdfImageKind::Ccitt42, -1}};
    // K follows the PDF CCITTFaxDecode rule: 0 for pure one-dimensional, positive for mixed with
    // at most K - 1 two-dimensional rows after each one-dimensional row, negative for pure
    // two-dimensional.
    for (const Case &c : cases) {
        auto d = Encode(img, c.kind, &data);
        EXPECT_EQ(d.ccittK, c.k);
        EXPECT_EQ(d.colorSpace, "DeviceGray");
        EXPECT_EQ(d.bitsPerComponent, 1);
        EXPECT_FALSE(d.imageMask);
    }
    // an image mask is T.6 whatever was asked, without colour space
    auto mask = Encode(img, TPdfImageKind::Ccitt31, &data, true);
    EXPECT_EQ(mask.kind, TPdfImageKind::Ccitt42);
    EXPECT_TRUE(mask.imageMask);
    EXPECT_TRUE(mask.colorSpace.isEmpty());
}

TEST(Ccitt, RefusesPicturesWithMoreThanOneBit) {
    QByteArray data;
    for (TPdfImageKind kind : {TPdfImageKind::Ccitt31, TPdfImageKind::Ccitt42}) {
        try {
            // An RGB picture is refused whichever CCITT kind is asked for.
            Encode(QImage(4, 4, QImage::Format_RGB888), kind, &data);
            FAIL();
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), "Image format must be B/W.");
        }
    }
    // A coder used directly needs an output stream before Execute; without one it throws.
    pdf::TVCCITTCompression coder;
    try {
        coder.Execute(Mono(4, 4));
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "Output stream is empty.");
    }
}

::testing::AssertionResult SamePixels(const QImage &expected, const QImage &actual) {
    // Compares black and white only, so the palettes and formats of the two images may differ; the
    // first differing pixel is reported.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (IsBlack(expected, x, y) != IsBlack(actual, x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}

struct RoundTrip {
    int width;
    pdf::TPdfImageCompressionType type;
};

// "Width9_Group4" and the like.
std::string RoundTripName(const RoundTrip &r) {
    const char *group = r.type == pdf::icCCITT31   ? "Group3OneDimensional"
                        : r.type == pdf::icCCITT32 ? "Group3TwoDimensional"
                                                   : "Group4";
    return "Width" + std::to_string(r.width) + "_" + group;
}
void PrintTo(const RoundTrip &r, std::ostream *os) {
    *os << RoundTripName(r);
}

class CcittRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CcittRoundTrip, DecodesPixelExactInPdfimagesAndMutool) {
    const RoundTrip &p = GetParam();
    // 27 rows run the nine-row pattern three times.
    const QImage img = Pattern(p.width, 27);
    const QString path = testsupport::TestDir() + QString("ccitt-%1-%2.pdf").arg(p.width).arg(int(p.type));
    testimages::WriteImageDocument(path, p.width, 27,
                                   [&](pdf::TPdfDocument &doc) { return doc.AddImage(img, p.type); });

    const QStringList listed = testimages::ListedImage(path);
    // In pdfimages -list, column 5 is the colour space, 7 the bits per component and 8 the
    // encoding.
    ASSERT_GE(listed.size(), 9);
    EXPECT_EQ(listed[5], "gray");
    EXPECT_EQ(listed[7], "1");
    EXPECT_EQ(listed[8], "ccitt");
    // Both pdfimages' PNG and mutool's 72 dpi rendering, at one pixel per point, must match the
    // source exactly.
    EXPECT_TRUE(SamePixels(img, testimages::ExtractPng(path)));
    EXPECT_TRUE(SamePixels(img, testimages::RenderWithMutool(path)));
}

INSTANTIATE_TEST_SUITE_P(Widths, CcittRoundTrip, ::testing::ValuesIn([] {
                             std::vector<RoundTrip> v;
                             // Widths below, at and above one byte, plus 2700, wider than 2560, so
                             // full rows need the extended make-up codes.
                             for (int w : {1, 7, 8, 9, 1729, 2700})
                                 for (auto type : {pdf::icCCITT31, pdf::icCCITT32, pdf::icCCITT42})
                                     v.push_back({w, type});
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<RoundTrip> &info) {
                             return RoundTripName(info.param);
                         });

TEST(Ccitt, PaletteWithWhiteAtIndexZeroIsNotInverted) {
    // With white at index 0, the encoder must follow the palette rather than treat index 0 as
    // black.
    const QImage img = Pattern(33, 12, true);
    const QString path = testsupport::TestDir() + "white-first.pdf";
    testimages::WriteImageDocument(path, 33, 12,
                                   [&](pdf::TPdfDocument &doc) { return doc.AddImage(img, pdf::icCCITT42); });
    EXPECT_TRUE(SamePixels(img, testimages::RenderWithMutool(path)));
}

TEST(Ccitt, ImageMaskPaintsTheBlackPixels) {
    const QImage img = Pattern(20, 9);
    const QString path = testsupport::TestDir() + "mask.pdf";
    // Asked for as 1-D T.4 with the mask flag set; an image mask paints where the pixel was black,
    // so the page renders as the source.
    testimages::WriteImageDocument(
        path, 20, 9, [&](pdf::TPdfDocument &doc) { return doc.AddImage(img, pdf::icCCITT31, true); });
    EXPECT_TRUE(SamePixels(img, testimages::RenderWithMutool(path)));
}

} // namespace
