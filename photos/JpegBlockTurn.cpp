#include "photos/JpegBlockTurn.h"

#include "photos/JpegLibErrors.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace photos {
namespace {

bool QuarterTurn(int operation) {
    return operation == 1 || operation == 2;
}

unsigned RoundUp(unsigned value, unsigned multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Whether the blocks the operation moves across the picture are whole: mirroring or turning
// would otherwise bring the partial blocks of the right or bottom edge to the left or top.
bool Perfect(const jpeg_decompress_struct &info, int operation) {
    const bool grey = info.num_components == 1;
    const unsigned mcuWidth = grey ? DCTSIZE : unsigned(info.max_h_samp_factor) * DCTSIZE;
    const unsigned mcuHeight = grey ? DCTSIZE : unsigned(info.max_v_samp_factor) * DCTSIZE;
    const bool widthWhole = info.image_width % mcuWidth == 0;
    const bool heightWhole = info.image_height % mcuHeight == 0;
    switch (operation) {
    case 1:
    case 5:
        return heightWhole;
    case 2:
    case 4:
        return widthWhole;
    case 3:
        return widthWhole && heightWhole;
    default:
        return true;
    }
}

// The source block that lands at (x, y) of the turned component; `width` and `height` are the
// source component's size in blocks.
std::pair<unsigned, unsigned> SourceBlock(int operation, unsigned x, unsigned y, unsigned width,
                                          unsigned height) {
    switch (operation) {
    case 1:
        return {y, height - 1 - x};
    case 2:
        return {width - 1 - y, x};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {width - 1 - x, y};
    case 5:
        return {x, height - 1 - y};
    default:
        return {x, y};
    }
}

// One block's coefficients (natural order, row v = vertical frequency) turned: a mirror negates
// the odd frequencies across it, a quarter turn transposes them first.
void TurnBlock(int operation, const JCOEF *from, JCOEF *to) {
    for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
            const bool quarter = QuarterTurn(operation);
            const int value = quarter ? from[u * DCTSIZE + v] : from[v * DCTSIZE + u];
            bool negate = false;
            switch (operation) {
            case 1:
            case 4:
                negate = u % 2 == 1;
                break;
            case 2:
            case 5:
                negate = v % 2 == 1;
                break;
            case 3:
                negate = (u + v) % 2 == 1;
                break;
            default:
                break;
            }
            to[v * DCTSIZE + u] = static_cast<JCOEF>(negate ? -value : value);
        }
}

void TransposeTable(JQUANT_TBL *table) {
    for (int v = 0; v < DCTSIZE; ++v)
        for (int u = v + 1; u < DCTSIZE; ++u)
            std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
}

struct Codec {
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    JpegLibErrors errors;
    bool sourceMade = false, targetMade = false;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;

    Codec() = default;
    Codec(const Codec &) = delete;
    Codec &operator=(const Codec &) = delete;
    ~Codec() {
        if (targetMade)
            jpeg_destroy_compress(&target);
        if (sourceMade)
            jpeg_destroy_decompress(&source);
        std::free(buffer);
    }
};

// One component of the turned picture: its sampling factors and its size in blocks.
struct TurnedComponent {
    unsigned h, v;         // sampling factors
    unsigned across, down; // blocks
};

TurnedComponent TurnedComponentOf(const jpeg_decompress_struct &s, int ci, int operation) {
    const jpeg_component_info &comp = s.comp_info[ci];
    const bool quarter = QuarterTurn(operation);
    const bool grey = s.num_components == 1;
    const unsigned width = quarter ? s.image_height : s.image_width;
    const unsigned height = quarter ? s.image_width : s.image_height;
    const unsigned h = grey ? 1 : unsigned(quarter ? comp.v_samp_factor : comp.h_samp_factor);
    const unsigned v = grey ? 1 : unsigned(quarter ? comp.h_samp_factor : comp.v_samp_factor);
    const unsigned maxH = grey ? 1 : unsigned(quarter ? s.max_v_samp_factor : s.max_h_samp_factor);
    const unsigned maxV = grey ? 1 : unsigned(quarter ? s.max_h_samp_factor : s.max_v_samp_factor);
    return {h, v, (width * h + maxH * DCTSIZE - 1) / (maxH * DCTSIZE),
            (height * v + maxV * DCTSIZE - 1) / (maxV * DCTSIZE)};
}

// Arrays for the turned components in the source's memory, which jpeg_read_coefficients makes
// real with its own.
void RequestTurnedArrays(Codec &c, int operation, jvirt_barray_ptr *arrays) {
    jpeg_decompress_struct &s = c.source;
    for (int ci = 0; ci < s.num_components; ++ci) {
        const TurnedComponent t = TurnedComponentOf(s, ci, operation);
        arrays[ci] = (*s.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&s), JPOOL_IMAGE, TRUE,
                                                   RoundUp(t.across, t.h), RoundUp(t.down, t.v), t.v);
    }
}

// Fills the turned arrays from the source's, row by row of blocks (libjpeg's arrays are written
// in order).
void FillTurnedArrays(Codec &c, int operation, jvirt_barray_ptr *from, jvirt_barray_ptr *to) {
    jpeg_decompress_struct &s = c.source;
    const auto common = reinterpret_cast<j_common_ptr>(&s);
    for (int ci = 0; ci < s.num_components; ++ci) {
        const jpeg_component_info &comp = s.comp_info[ci];
        const TurnedComponent t = TurnedComponentOf(s, ci, operation);
        const unsigned across = t.across, down = t.down;
        const unsigned sourceAcross = comp.width_in_blocks, sourceDown = comp.height_in_blocks;
        for (unsigned y = 0; y < down; ++y) {
            JBLOCKROW row = (*s.mem->access_virt_barray)(common, to[ci], y, 1, TRUE)[0];
            for (unsigned x = 0; x < across; ++x) {
                const auto [sx, sy] = SourceBlock(operation, x, y, sourceAcross, sourceDown);
                // Only a block outside the source (never for a perfect turn) stays zero.
                if (sx >= sourceAcross || sy >= sourceDown)
                    continue;
                const JBLOCKROW sourceRow = (*s.mem->access_virt_barray)(common, from[ci], sy, 1, FALSE)[0];
                TurnBlock(operation, sourceRow[sx], row[x]);
            }
        }
    }
}

// The target's parameters: the source's, turned.
void SetTurnedParameters(Codec &c, int operation) {
    jpeg_decompress_struct &s = c.source;
    jpeg_compress_struct &t = c.target;
    jpeg_copy_critical_parameters(&s, &t);
    if (QuarterTurn(operation)) {
        std::swap(t.image_width, t.image_height);
        for (int ci = 0; ci < t.num_components; ++ci)
            std::swap(t.comp_info[ci].h_samp_factor, t.comp_info[ci].v_samp_factor);
        for (JQUANT_TBL *table : t.quant_tbl_ptrs)
            if (table)
                TransposeTable(table);
    }
    if (t.num_components == 1)
        t.comp_info[0].h_samp_factor = t.comp_info[0].v_samp_factor = 1;
    // Four components with an Adobe segment count as stored inverted, without one as plain CMYK:
    // the turned file says what the original said.
    if (t.num_components == 4)
        t.write_Adobe_marker = s.saw_Adobe_marker;
    t.arith_code = s.arith_code;
    if (s.progressive_mode)
        jpeg_simple_progression(&t);
}

enum class Stage { Reading, Writing };

// All libjpeg calls, in one frame for the jump back from an error.
JpegTransformResult Run(Codec &c, const QByteArray &jpeg, int operation) {
    volatile Stage stage = Stage::Reading;
    if (setjmp(c.errors.jump))
        return stage == Stage::Reading ? JpegTransformResult::Damaged : JpegTransformResult::NotEncoded;
    UseJpegLibErrors(reinterpret_cast<j_common_ptr>(&c.source), c.errors);
    jpeg_create_decompress(&c.source);
    c.sourceMade = true;
    jpeg_mem_src(&c.source, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&c.source, TRUE);
    if (!Perfect(c.source, operation))
        return c.errors.warned ? JpegTransformResult::Damaged : JpegTransformResult::NotPerfect;
    jvirt_barray_ptr turned[MAX_COMPONENTS] = {};
    RequestTurnedArrays(c, operation, turned);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&c.source);
    if (c.errors.warned || !coefficients)
        return JpegTransformResult::Damaged;

    stage = Stage::Writing;
    c.target.err = c.source.err;
    jpeg_create_compress(&c.target);
    c.targetMade = true;
    jpeg_mem_dest(&c.target, &c.buffer, &c.size);
    SetTurnedParameters(c, operation);
    FillTurnedArrays(c, operation, coefficients, turned);
    jpeg_write_coefficients(&c.target, turned);
    jpeg_finish_compress(&c.target);
    return JpegTransformResult::Done;
}

} // namespace

JpegTransformResult TurnJpegBlocks(const QByteArray &jpeg, int operation, QByteArray *out) {
    Codec codec;
    const JpegTransformResult result = Run(codec, jpeg, operation);
    if (result == JpegTransformResult::Done && out)
        *out = QByteArray(reinterpret_cast<const char *>(codec.buffer), qsizetype(codec.size));
    return result;
}

} // namespace photos
