#pragma once
// Photograph-like JPEG fixtures of any component sampling (written by tests/support/EncodedJpeg.h),
// and what libjpeg reads back from a JPEG: its samples (never inverted, as the file stores them) and its quantised DCT
// coefficients.
#include "tests/support/EncodedJpeg.h"

#include <QByteArray>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace phototest {

// A photograph-like picture, `n` samples a pixel: fine detail in brightness across and down,
// colours that change slowly (as chroma subsampling expects).
inline std::vector<unsigned char> SceneSamples(int w, int h, int n) {
    std::vector<unsigned char> s(size_t(w) * size_t(h) * size_t(n));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                s[(size_t(y) * size_t(w) + size_t(x)) * size_t(n) + size_t(c)] = static_cast<unsigned char>(
                    127 + 70 * std::sin(x * 0.45 + y * 0.3) * std::cos(y * 0.23) +
                    50 * std::sin(x * (0.03 + 0.02 * c) + y * (0.05 - 0.01 * c) + 2 * c));
    return s;
}

using testsupport::EncodedJpeg;
using testsupport::SampleCount;
using testsupport::Sampling;

// libjpeg's JPEG of the scene at quality 92 with these sampling factors.
inline QByteArray SampledJpeg(int w, int h, const Sampling &sampling) {
    return EncodedJpeg(w, h, sampling, SceneSamples(w, h, SampleCount(sampling)));
}

namespace detail {
struct Jump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
inline void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Jump *>(info->err)->jump, 1);
}
inline void Quiet(j_common_ptr) {}
} // namespace detail

// What libjpeg reads: the size, each component's sampling factors, the samples (grey, RGB or
// CMYK as stored) and every component's quantised coefficients with its quantisation table.
struct JpegRead {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool adobe = false;
    std::vector<std::pair<int, int>> factors;
    std::vector<unsigned char> samples;
    std::vector<std::vector<short>> coefficients; // per component, blocks row by row
    std::vector<std::vector<unsigned short>> tables;
};

inline JpegRead ReadJpeg(const QByteArray &jpeg) {
    JpegRead r;
    for (const bool coefficients : {false, true}) {
        jpeg_decompress_struct info{};
        detail::Jump err;
        info.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = detail::JumpBack;
        err.pub.output_message = detail::Quiet;
        jpeg_create_decompress(&info);
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&info);
            return {};
        }
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        const int n = info.num_components;
        if (coefficients) {
            jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
            for (int c = 0; c < n; ++c) {
                const jpeg_component_info &comp = info.comp_info[c];
                std::vector<short> blocks;
                for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
                    JBLOCKROW row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                                    arrays[c], y, 1, FALSE)[0];
                    for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x)
                        blocks.insert(blocks.end(), row[x], row[x] + DCTSIZE2);
                }
                r.coefficients.push_back(std::move(blocks));
                r.tables.emplace_back(comp.quant_table->quantval, comp.quant_table->quantval + DCTSIZE2);
            }
        } else {
            r.width = int(info.image_width);
            r.height = int(info.image_height);
            r.components = n;
            r.adobe = info.saw_Adobe_marker;
            for (int c = 0; c < n; ++c)
                r.factors.emplace_back(info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor);
            info.out_color_space = n == 1 ? JCS_GRAYSCALE : n == 3 ? JCS_RGB : JCS_CMYK;
            jpeg_start_decompress(&info);
            r.samples.resize(size_t(r.width) * size_t(r.height) * size_t(n));
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = r.samples.data() + size_t(info.output_scanline) * size_t(r.width) * size_t(n);
                jpeg_read_scanlines(&info, &row, 1);
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
    }
    r.ok = true;
    return r;
}

} // namespace phototest

#include <QImage>

namespace phototest {

// The samples as a picture Qt turns without touching their values (CMYK as RGBA).
inline QImage SamplesImage(const JpegRead &r) {
    const QImage::Format format = r.components == 1   ? QImage::Format_Grayscale8
                                  : r.components == 3 ? QImage::Format_RGB888
                                                      : QImage::Format_RGBA8888;
    return QImage(r.samples.data(), r.width, r.height, r.width * r.components, format).copy();
}

} // namespace phototest
