#pragma once
// JPEG fixtures written through libjpeg from samples the test makes: any colour model, any
// component sampling, baseline, progressive or arithmetic-coded. Header-only, so that the benches
// write the same fixtures.
#include <QByteArray>

#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// How a fixture is coded: its colour model and each component's sampling factors (across, down);
// components without factors keep libjpeg's defaults (2 x 2 luma, 1 x 1 chroma; 1 x 1 CMYK).
struct Sampling {
    enum Kind { Grey, YCbCr, Cmyk, CmykWithAdobe, Ycck } kind;
    std::vector<std::pair<int, int>> factors; // one pair a component
};

// Samples a pixel in the sampling's colour model.
inline int SampleCount(const Sampling &sampling) {
    return sampling.kind == Sampling::Grey ? 1 : sampling.kind == Sampling::YCbCr ? 3 : 4;
}

enum class JpegCoding { Baseline, Progressive, Arithmetic };

// libjpeg's JPEG of these samples (`n` a pixel, as the sampling's colour model has: grey, RGB or
// CMYK) at `quality`, with the sampling's factors. CMYK is stored plain, with an Adobe segment or
// without one; YCCK always has one.
inline QByteArray EncodedJpeg(int w, int h, const Sampling &sampling, const std::vector<unsigned char> &samples,
                              int quality = 92, JpegCoding coding = JpegCoding::Baseline) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const int n = SampleCount(sampling);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = n;
    info.in_color_space = n == 1 ? JCS_GRAYSCALE : n == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    if (n == 4) {
        jpeg_set_colorspace(&info, sampling.kind == Sampling::Ycck ? JCS_YCCK : JCS_CMYK);
        info.write_Adobe_marker = sampling.kind != Sampling::Cmyk;
    }
    for (int c = 0; c < n && size_t(c) < sampling.factors.size(); ++c) {
        info.comp_info[c].h_samp_factor = sampling.factors[size_t(c)].first;
        info.comp_info[c].v_samp_factor = sampling.factors[size_t(c)].second;
    }
    jpeg_set_quality(&info, quality, TRUE);
    if (coding == JpegCoding::Progressive)
        jpeg_simple_progression(&info);
    info.arith_code = coding == JpegCoding::Arithmetic;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<unsigned char *>(samples.data()) + size_t(info.next_scanline) * size_t(w) * size_t(n);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

} // namespace testsupport
