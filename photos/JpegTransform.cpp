#include "photos/JpegTransform.h"

#include "photos/JpegMarkers.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace photos {
namespace {

class TjHandle {
public:
    explicit TjHandle(tjhandle handle) : m_handle(handle) {}
    ~TjHandle() {
        if (m_handle)
            tjDestroy(m_handle);
    }
    TjHandle(const TjHandle &) = delete;
    TjHandle &operator=(const TjHandle &) = delete;
    tjhandle get() const { return m_handle; }

private:
    tjhandle m_handle;
};

int TjOperation(int operation) {
    switch (operation) {
    case 1:
        return TJXOP_ROT90;
    case 2:
        return TJXOP_ROT270;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_HFLIP;
    case 5:
        return TJXOP_VFLIP;
    default:
        return TJXOP_NONE;
    }
}

const unsigned char *Bytes(const QByteArray &jpeg) {
    return reinterpret_cast<const unsigned char *>(jpeg.constData());
}

// One run of the transform; a warning (a truncated or corrupt file) fails it as an error would.
bool Transform(tjhandle handle, const QByteArray &jpeg, int op, int options, QByteArray *out) {
    tjtransform transform{};
    transform.op = op;
    transform.options = options;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjTransform(handle, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), 1, &buffer,
                               &size, &transform, TJFLAG_STOPONWARNING);
    if (rc == 0 && out)
        *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    tjFree(buffer);
    return rc == 0;
}

// The coarsest chroma sampling TurboJPEG encodes that is not coarser, across or down the turned
// picture, than the original's.
int SubsamplingFor(const JpegFrame &frame, bool quarterTurn) {
    if (frame.components.size() < 3)
        return TJSAMP_GRAY;
    // How many luma samples one chroma sample spans, across and down.
    int across = 4, down = 4;
    const JpegFrame::Component &luma = frame.components[0];
    for (size_t c = 1; c <= 2; ++c) {
        across = std::min(across, std::max(1, luma.h / frame.components[c].h));
        down = std::min(down, std::max(1, luma.v / frame.components[c].v));
    }
    if (quarterTurn)
        std::swap(across, down);
    const struct {
        int subsampling, across, down;
    } kinds[] = {{TJSAMP_420, 2, 2}, {TJSAMP_411, 4, 1}, {TJSAMP_422, 2, 1}, {TJSAMP_440, 1, 2}};
    for (const auto &k : kinds)
        if (k.across <= across && k.down <= down)
            return k.subsampling;
    return TJSAMP_444;
}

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

} // namespace

JpegTransformResult TransformJpegLosslessly(const QByteArray &jpeg, int operation, QByteArray *out) {
    const TjHandle tj(tjInitTransform());
    if (!tj.get())
        return JpegTransformResult::Damaged;
    const int op = TjOperation(operation);
    if (Transform(tj.get(), jpeg, op, TJXOPT_PERFECT, out))
        return JpegTransformResult::Done;
    // Told apart: a file that copies whole only has edge blocks in the way.
    return Transform(tj.get(), jpeg, TJXOP_NONE, TJXOPT_COPYNONE, nullptr) ? JpegTransformResult::NotPerfect
                                                                           : JpegTransformResult::Damaged;
}

JpegTransformResult TurnJpegAnew(const QByteArray &jpeg, int operation, int quality, QByteArray *out) {
    const std::optional<JpegFrame> frame = ReadJpegFrame(jpeg);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return JpegTransformResult::Damaged;
    const size_t components = frame->components.size();
    const int format = components == 1   ? TJPF_GRAY
                       : components == 3 ? TJPF_RGB
                       : components == 4 ? TJPF_CMYK
                                         : -1;
    if (format < 0)
        return JpegTransformResult::Damaged;
    const int n = tjPixelSize[format];
    std::vector<unsigned char> pixels(size_t(frame->width) * size_t(frame->height) * size_t(n));
    {
        const TjHandle decoder(tjInitDecompress());
        if (!decoder.get() ||
            tjDecompress2(decoder.get(), Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), pixels.data(),
                          frame->width, 0, frame->height, format, TJFLAG_STOPONWARNING) != 0)
            return JpegTransformResult::Damaged;
    }
    // The encoder marks CMYK with an Adobe segment, and with one the samples count as stored
    // inverted (as image editors store them): a CMYK original without one is inverted to match.
    if (format == TJPF_CMYK && !HasAdobeSegment(jpeg))
        for (unsigned char &sample : pixels)
            sample = static_cast<unsigned char>(255 - sample);
    const bool quarter = operation == 1 || operation == 2;
    pixels = TurnPixels(pixels, frame->width, frame->height, n, operation);
    const int width = quarter ? frame->height : frame->width, height = quarter ? frame->width : frame->height;

    const TjHandle encoder(tjInitCompress());
    if (!encoder.get())
        return JpegTransformResult::NotEncoded;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(encoder.get(), pixels.data(), width, 0, height, format, &buffer, &size,
                               SubsamplingFor(*frame, quarter), quality, 0);
    if (rc == 0 && out)
        *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    tjFree(buffer);
    return rc == 0 ? JpegTransformResult::Done : JpegTransformResult::NotEncoded;
}

} // namespace photos
