#pragma once
// Real-shaped damaged JPEGs: photos of every kind a camera or an editor writes (baseline,
// progressive, CMYK, arithmetic-coded), cut short or with an end marker in their scan, as an
// interrupted copy from a card leaves them.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace testsupport {

enum class JpegKind { Baseline, Progressive, Cmyk, Arithmetic };

// Where the first scan's entropy-coded data starts (just past its SOS segment); -1 without one.
qsizetype JpegScanStart(const QByteArray &jpeg);

// A textured w x h JPEG of that kind, written by libjpeg.
QByteArray EncodeKindOfJpeg(JpegKind kind, int width, int height);
const char *JpegKindName(JpegKind kind);

struct JpegDamage {
    const char *name;
    std::function<QByteArray(const QByteArray &)> apply;
    bool pixelsLost; // false: every pixel is still there (the photo must be taken)
};

// Cut in the headers, in the scan header, at several points of the scan data, an end marker put
// in the middle of the first scan; and harmless changes (none, bytes after the end).
std::vector<JpegDamage> JpegDamages();

} // namespace testsupport
