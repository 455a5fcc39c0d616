/*
 * Checks that SmoothRowScaler, given one source scanline pointer and a row stride for each output
 * row, produces rows pixel for pixel equal to QImage::scaled with smooth transformation. Each case
 * fills a source with seeded noise, scales it both ways and compares the whole result.
 */
#include "photos/SmoothRowScaler.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage Noise(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One linear congruential step per pixel, wrapping modulo 2^32 through unsigned
            // arithmetic; the top three bytes of the new state become red, green and blue.
            seed = seed * 1664525u + 1013904223u;
            img.setPixel(x, y, qRgb(int(seed >> 24), int((seed >> 16) & 0xFF), int((seed >> 8) & 0xFF)));
        }
    return img;
}

} // namespace

TEST(SmoothRowScaler, RowsAreTheRowsOfQImageScaled) {
    // Reducing and enlarging each way, slight and strong factors, single rows and columns.
    const struct {
        QSize from, to;
    } cases[] = {
        {{37, 23}, {36, 22}},
        {{400, 300}, {390, 290}},
        {{37, 23}, {80, 50}},
        {{50, 20}, {20, 40}},
        {{20, 50}, {40, 20}},
        {{1, 100}, {1, 37}},
        {{100, 1}, {37, 1}},
        {{300, 200}, {17, 11}},
        {{300, 200}, {31, 190}},
        {{7, 9}, {1, 1}},
        {{64, 48}, {74, 58}},
        {{3, 3}, {2, 9}},
        // A framed photo at its own size, runs of columns where one now and then weighs three
        // pixels, and reductions where most do.
        {{4000, 7}, {3990, 6}},
        {{1203, 9}, {1000, 7}},
        {{613, 9}, {401, 7}},
        {{21, 5}, {17, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width()) + "x" + std::to_string(c.from.height()) + " -> " +
                     std::to_string(c.to.width()) + "x" + std::to_string(c.to.height()));
        const QImage source =
            Noise(c.from.width(), c.from.height(), quint32(c.from.width() * 31 + c.to.height()));
        const QImage expected = source.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        photos::SmoothRowScaler scaler(c.from, c.to);
        QImage rows(c.to, QImage::Format_RGB32);
        for (int y = 0; y < c.to.height(); ++y) {
            const int first = scaler.FirstSourceRow(y);
            // Every source row the scaler will reach for this output row must exist in the source.
            ASSERT_LE(scaler.LastSourceRow(y), c.from.height() - 1);
            // The stride is given in 32-bit pixels; with Format_RGB32 a 37-pixel line is 148
            // bytes, which is 37 words.
            scaler.ScaleRow(y, reinterpret_cast<const quint32 *>(source.constScanLine(first)),
                            source.bytesPerLine() / 4, reinterpret_cast<quint32 *>(rows.scanLine(y)));
        }
        // QImage equality compares every pixel, so even a difference of one step in one channel
        // fails the case.
        EXPECT_TRUE(rows == expected);
    }
}
