/*
 * Reads the whole WebP file into memory, checks its features, and has libwebp scale and decode it
 * directly into the pixel buffer of a QImage of the requested size.
 */
#include "photos/WebpScaledDecode.h"

#include <QFile>

#include <webp/decode.h>

namespace photos {

QImage DecodeWebpScaled(const QString &path, const QSize &size) {
    if (size.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    WebPDecoderConfig config;
    // Enlarging is refused: a requested side larger than the stored one returns a null image.
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(bytes, size_t(data.size()), &config.input) != VP8_STATUS_OK ||
        config.input.has_animation || size.width() > config.input.width ||
        size.height() > config.input.height)
        return {};
    QImage image(size, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    // B, G, R, A in memory: QImage's 32-bit pixels on a little-endian machine (opaque: 0xFF alpha).
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    // libwebp writes into the QImage's own buffer, using its stride and byte size, so no second
    // copy of the pixels is made.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, size_t(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    // On any decoding error the partly written image is thrown away and a null QImage is returned.
    return status == VP8_STATUS_OK ? image : QImage();
}

} // namespace photos
