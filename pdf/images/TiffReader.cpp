/*
 * Reads every directory of a TIFF file through libtiff's RGBA reader and passes each one to a
 * callback as a QImage. ReadDirectory checks the size, reads the raster, turns it top row first
 * and repacks each pixel. When every pixel is fully opaque, it drops the alpha channel. The
 * unique_ptr's deleter closes the handle even when a read or the callback throws.
 */
#include "pdf/images/TiffReader.h"

#include "platform/Exception.h"

#include <QFile>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace pdf {
namespace {

// The largest raster read at once (RGBA bytes); larger directories are refused.
constexpr qint64 kMaxRasterBytes = qint64(1) << 31;

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

QImage ReadDirectory(TIFF *tiff) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Example: 30000 x 20000 pixels need 2 400 000 000 RGBA bytes, more than 2^31 = 2 147 483 648,
    // so they are refused. The product is taken in 64 bits, so it cannot overflow before the
    // comparison.
    if (width == 0 || height == 0 || qint64(width) * qint64(height) * 4 > kMaxRasterBytes)
        throw platform::Exception("Unsupported TIFF image size.");
    std::vector<uint32_t> raster(std::size_t(width) * std::size_t(height));
    // libtiff fills the raster bottom row first
    if (!TIFFReadRGBAImage(tiff, width, height, raster.data(), 0))
        throw platform::Exception("Cannot read the TIFF image.");
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw platform::Exception("Unsupported TIFF image size.");
    bool opaque = true;
    for (uint32_t y = 0; y < height; ++y) {
        // Row y of the picture comes from raster row height - 1 - y, which turns the bottom-first
        // raster top-first.
        const uint32_t *src = raster.data() + std::size_t(height - 1 - y) * width;
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            dst[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
            opaque = opaque && TIFFGetA(p) == 255;
        }
    }
    // A single pixel with alpha below 255 keeps ARGB32; otherwise the alpha channel is dropped.
    return opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
}

} // namespace

void ReadTiffPages(const QString &path, const std::function<void(const QImage &page)> &page) {
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    if (!tiff)
        throw platform::Exception("Invalid tiff file name");
    // The first directory is already current after opening, so the loop reads before advancing.
    // TIFFReadDirectory then moves to the next directory and returns 0 after the last one.
    do {
        page(ReadDirectory(tiff.get()));
    } while (TIFFReadDirectory(tiff.get()));
}

} // namespace pdf
