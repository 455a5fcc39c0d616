/*
 * Checks ReadTiffPages, which calls the given callback once for each TIFF directory, in file
 * order, with that directory's picture. The first picture keeps its blue top row at y 0 and the
 * second matches its source pixel for pixel. A path that cannot be opened throws
 * platform::Exception with the reader's message.
 */
#include "DocImages.h"
#include "TestSupport.h"
#include "pdf/images/TiffReader.h"
#include "platform/Exception.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

namespace {

TEST(TiffReader, ReadsEveryDirectoryUprightWithItsChannelOrder) {
    QImage first(6, 4, QImage::Format_RGB32);
    first.fill(qRgb(255, 0, 0)); // red
    for (int x = 0; x < 6; ++x)
        first.setPixel(x, 0, qRgb(0, 0, 255)); // a blue top row
    QImage second = testsupport::MakeTestImage(5, 3);
    const QString path = testsupport::TestDir() + "pages.tif";
    testimages::WriteRgbTiff(path, {first, second});

    std::vector<QImage> read;
    pdf::ReadTiffPages(path, [&read](const QImage &page) { read.push_back(page); });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].size(), QSize(6, 4));
    EXPECT_EQ(read[0].pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(read[0].pixel(2, 3), qRgb(255, 0, 0));
    ASSERT_EQ(read[1].size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(read[1].pixel(x, y), second.pixel(x, y)) << x << "," << y;
}

TEST(TiffReader, UnopenableFileFailsWithItsMessage) {
    try {
        pdf::ReadTiffPages(testsupport::TestDir() + "missing.tif", [](const QImage &) {});
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid tiff file name");
    }
}

} // namespace
