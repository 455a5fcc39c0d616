#include "photos/JpegTransform.h"

#include "photos/JpegBlockTurn.h"

#include <turbojpeg.h>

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

// One run of TurboJPEG's transform; a warning (a truncated or corrupt file) fails it as an error
// would.
bool Transform(tjhandle handle, const QByteArray &jpeg, int op, int options, QByteArray *out) {
    tjtransform transform{};
    transform.op = op;
    transform.options = options;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjTransform(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), 1, &buffer, &size, &transform,
                               TJFLAG_STOPONWARNING);
    if (rc == 0 && out)
        *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    tjFree(buffer);
    return rc == 0;
}

} // namespace

JpegTransformResult TransformJpegLosslessly(const QByteArray &jpeg, int operation, QByteArray *out) {
    {
        const TjHandle tj(tjInitTransform());
        if (tj.get() && Transform(tj.get(), jpeg, TjOperation(operation), TJXOPT_PERFECT, out))
            return JpegTransformResult::Done;
    }
    // TurboJPEG refuses samplings it has no name for, and names no reason: libjpeg's own
    // coefficient API turns those, and tells a picture whose edge blocks are in the way from a
    // damaged file.
    return TurnJpegBlocks(jpeg, operation, out);
}

} // namespace photos
