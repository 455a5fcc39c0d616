// TurnJpegAnew: the picture decoded by libjpeg, turned, and encoded anew by libjpeg.
#include "photos/JpegLibErrors.h"
#include "photos/JpegTransform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace photos {
namespace {

// The pixels of a width x height picture, `n` bytes each, turned or mirrored.
std::vector<unsigned char> TurnPixels(const std::vector<unsigned char> &pixels, int width, int height, int n,
                                      int operation) {
    std::vector<unsigned char> turned(pixels.size());
    const bool quarter = operation == 1 || operation == 2;
    const size_t turnedWidth = size_t(quarter ? height : width);
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = pixels.data() + size_t(y) * size_t(width) * size_t(n);
        for (int x = 0; x < width; ++x) {
            int tx = x, ty = y;
            switch (operation) {
            case 1:
                tx = height - 1 - y, ty = x;
                break;
            case 2:
                tx = y, ty = width - 1 - x;
                break;
            case 3:
                tx = width - 1 - x, ty = height - 1 - y;
                break;
            case 4:
                tx = width - 1 - x;
                break;
            case 5:
                ty = height - 1 - y;
                break;
            default:
                break;
            }
            std::memcpy(turned.data() + (size_t(ty) * turnedWidth + size_t(tx)) * size_t(n),
                        row + size_t(x) * size_t(n), size_t(n));
        }
    }
    return turned;
}

// The decoded picture and what the encoder needs to know of the original's coding.
struct Picture {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0, components = 0;
    bool adobe = false;
    // How many luma samples one chroma sample spans, across and down (1 when not subsampled).
    int chromaAcross = 1, chromaDown = 1;
};

// The coarsest of the usual chroma samplings (4:2:0, 4:1:1, 4:2:2, 4:4:0, else 4:4:4) that is
// not coarser, across or down the turned picture, than the original's: luma factors across and
// down, the chroma's being 1 x 1.
std::pair<int, int> LumaFactors(const Picture &p, bool quarterTurn) {
    int across = p.chromaAcross, down = p.chromaDown;
    if (quarterTurn)
        std::swap(across, down);
    const std::pair<int, int> kinds[] = {{2, 2}, {4, 1}, {2, 1}, {1, 2}};
    for (const auto &k : kinds)
        if (k.first <= across && k.second <= down)
            return k;
    return {1, 1};
}

void NoteSampling(const jpeg_decompress_struct &info, Picture &p) {
    if (info.num_components < 3)
        return;
    int across = 4, down = 4;
    const jpeg_component_info &luma = info.comp_info[0];
    for (int c = 1; c <= 2; ++c) {
        across = std::min(across, std::max(1, luma.h_samp_factor / info.comp_info[c].h_samp_factor));
        down = std::min(down, std::max(1, luma.v_samp_factor / info.comp_info[c].v_samp_factor));
    }
    p.chromaAcross = across;
    p.chromaDown = down;
}

// Decodes the whole picture: grey, RGB or CMYK (the samples as stored, never inverted), with the
// accurate DCT. False on an error or a warning.
bool Decode(const QByteArray &jpeg, Picture &p) {
    jpeg_decompress_struct info{};
    JpegLibErrors errors;
    UseJpegLibErrors(reinterpret_cast<j_common_ptr>(&info), errors);
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    const int n = info.num_components;
    if (n != 1 && n != 3 && n != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = n == 1 ? JCS_GRAYSCALE : n == 3 ? JCS_RGB : JCS_CMYK;
    info.dct_method = JDCT_ISLOW;
    p.adobe = info.saw_Adobe_marker;
    NoteSampling(info, p);
    jpeg_start_decompress(&info);
    p.width = int(info.output_width);
    p.height = int(info.output_height);
    p.components = n;
    p.pixels.resize(size_t(p.width) * size_t(p.height) * size_t(n));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = p.pixels.data() + size_t(info.output_scanline) * size_t(p.width) * size_t(n);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.warned;
}

struct Output {
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output() { std::free(buffer); }
};

// Encodes the turned picture with the accurate DCT: YCbCr (chroma as LumaFactors says), grey,
// or CMYK as the original held it.
bool Encode(const Picture &p, const std::vector<unsigned char> &pixels, bool quarterTurn, int quality,
            Output &out) {
    jpeg_compress_struct info{};
    JpegLibErrors errors;
    UseJpegLibErrors(reinterpret_cast<j_common_ptr>(&info), errors);
    jpeg_create_compress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_mem_dest(&info, &out.buffer, &out.size);
    info.image_width = JDIMENSION(quarterTurn ? p.height : p.width);
    info.image_height = JDIMENSION(quarterTurn ? p.width : p.height);
    info.input_components = p.components;
    info.in_color_space = p.components == 1 ? JCS_GRAYSCALE : p.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (p.components == 4) {
        // With an Adobe segment readers take the samples as stored inverted, without one as plain
        // CMYK: YCCK needs the segment, so plain CMYK stays plain.
        jpeg_set_colorspace(&info, p.adobe ? JCS_YCCK : JCS_CMYK);
        info.write_Adobe_marker = p.adobe;
    }
    if (p.components >= 3) {
        const auto [h, v] = p.components == 3 || p.adobe ? LumaFactors(p, quarterTurn) : std::pair{1, 1};
        for (int c = 0; c < info.num_components; ++c) {
            // Luma, and the black of YCCK, at the full rate.
            const bool full = c == 0 || c == 3;
            info.comp_info[c].h_samp_factor = full ? h : 1;
            info.comp_info[c].v_samp_factor = full ? v : 1;
        }
    }
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(info.image_width) * size_t(p.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char *>(pixels.data()) + size_t(info.next_scanline) * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

JpegTransformResult TurnJpegAnew(const QByteArray &jpeg, int operation, int quality, QByteArray *out) {
    Picture picture;
    if (!Decode(jpeg, picture) || picture.width <= 0 || picture.height <= 0)
        return JpegTransformResult::Damaged;
    const bool quarter = operation == 1 || operation == 2;
    const std::vector<unsigned char> turned =
        TurnPixels(picture.pixels, picture.width, picture.height, picture.components, operation);
    picture.pixels = {};
    Output encoded;
    if (!Encode(picture, turned, quarter, quality, encoded))
        return JpegTransformResult::NotEncoded;
    if (out)
        *out = QByteArray(reinterpret_cast<const char *>(encoded.buffer), qsizetype(encoded.size));
    return JpegTransformResult::Done;
}

} // namespace photos
