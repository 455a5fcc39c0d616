/*
 * Converts a font's fixed 32-slot face-name array to and from a QString, reading up to the first
 * zero slot.
 */
#include "platform/metafile/MetafileRecords.h"

namespace platform {

QString LogFontW::Face() const {
    int n = 0;
    // The size bound lets a name that fills all 32 slots without a zero be read without
    // overrunning the array.
    while (n < static_cast<int>(FaceName.size()) && FaceName[n] != 0)
        ++n;
    return QString::fromUtf16(FaceName.data(), n);
}

void LogFontW::SetFace(const QString &face) {
    FaceName.fill(0);
    const int n = std::min<int>(static_cast<int>(face.size()), static_cast<int>(FaceName.size()) - 1);
    for (int i = 0; i < n; ++i)
        FaceName[i] = face.at(i).unicode();
}

} // namespace platform
