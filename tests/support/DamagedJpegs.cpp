/*
 * Builds textured JPEG photos through libjpeg and the damages applied to them. JpegScanStart finds
 * where the first scan's coded data begins, and the cut damages measure from there. Each
 * JpegDamage pairs a name with a function from undamaged bytes to damaged ones, and says whether
 * pixels are lost.
 */
#include "DamagedJpegs.h"
#include "EncodedJpeg.h"

#include <cstdio>
#include <vector>

namespace testsupport {

// The first FF DA is the start-of-scan marker. The two bytes after it are its big-endian segment
// length, which counts itself but not the marker. For example, a marker at 600 with length 12 puts
// the data at 614.
qsizetype JpegScanStart(const QByteArray &d) {
    const qsizetype sos = d.indexOf(QByteArray("\xFF\xDA", 2));
    if (sos < 0 || sos + 4 > d.size())
        return -1;
    return sos + 2 + ((uchar(d[sos + 2]) << 8) | uchar(d[sos + 3]));
}

namespace {

// The file cut `share` of the way through its scan data (all scans of a progressive photo).
std::function<QByteArray(const QByteArray &)> CutInScan(double share) {
    return [share](const QByteArray &d) {
        const qsizetype start = JpegScanStart(d);
        // The last two bytes are left out of the span, so a share of 0.5 keeps everything before
        // the scan plus half of the bytes between scan start and those two.
        return d.left(start + qsizetype(double(d.size() - 2 - start) * share));
    };
}

// The first stuffed FF 00 past the middle of the first scan turned into an end-of-image marker.
QByteArray EndMarkerInScan(QByteArray d) {
    const qsizetype start = JpegScanStart(d);
    const qsizetype next = d.indexOf(QByteArray("\xFF\xDA", 2), start);
    // The middle lies between the first scan's start and the next start-of-scan marker, or the
    // file's end when there is only one scan.
    const qsizetype middle = start + ((next < 0 ? d.size() : next) - start) / 2;
    // In coded data an FF byte is followed by a stuffed 00. Turning that 00 into D9 makes the
    // end-of-image marker FF D9. If no FF 00 is found past the middle, the bytes come back
    // unchanged.
    const qsizetype at = d.indexOf(QByteArray("\xFF\x00", 2), middle);
    if (at > 0)
        d[at + 1] = char(0xD9);
    return d;
}

} // namespace

const char *JpegKindName(JpegKind kind) {
    switch (kind) {
    case JpegKind::Baseline:
        return "baseline";
    case JpegKind::Progressive:
        return "progressive";
    case JpegKind::Cmyk:
        return "CMYK";
    case JpegKind::Arithmetic:
        return "arithmetic";
    }
    return "";
}

QByteArray EncodeKindOfJpeg(JpegKind kind, int width, int height) {
    const bool cmyk = kind == JpegKind::Cmyk;
    const int n = cmyk ? 4 : 3;
    std::vector<unsigned char> samples(size_t(width) * size_t(height) * size_t(n));
    // A linear congruential generator with a fixed seed gives the same pixels every run. Its top 6
    // bits give noise from -32 to 31.
    quint32 s = 99;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int(s >> 26) - 32;
            unsigned char *px = &samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(n)];
            // Gradients across x, y and the diagonal plus noise, clamped to 0..255, give the
            // encoder texture to code. The fourth CMYK channel cycles from 200 to 255.
            px[0] = static_cast<unsigned char>(qBound(0, 50 + 150 * x / width + noise, 255));
            px[1] = static_cast<unsigned char>(qBound(0, 70 + 140 * y / height + noise, 255));
            px[2] = static_cast<unsigned char>(qBound(0, 200 - 120 * (x + y) / (width + height) + noise, 255));
            if (cmyk)
                px[3] = static_cast<unsigned char>(200 + (x + y) % 56);
        }
    const JpegCoding coding = kind == JpegKind::Progressive  ? JpegCoding::Progressive
                              : kind == JpegKind::Arithmetic ? JpegCoding::Arithmetic
                                                             : JpegCoding::Baseline;
    // CMYK photos get an Adobe segment. Empty factors keep libjpeg's default sampling.
    return EncodedJpeg(width, height, {cmyk ? Sampling::CmykWithAdobe : Sampling::YCbCr, {}}, samples, 90, coding);
}

std::vector<JpegDamage> JpegDamages() {
    return {
        {"undamaged", [](const QByteArray &d) { return d; }, false},
        {"bytes after the end", [](const QByteArray &d) { return d + QByteArray(100, '\x5A'); }, false},
        {"cut in the headers",
         [](const QByteArray &d) { return d.left(d.indexOf(QByteArray("\xFF\xDA", 2)) / 2); }, true},
        {"cut in the scan header",
         [](const QByteArray &d) { return d.left(d.indexOf(QByteArray("\xFF\xDA", 2)) + 7); }, true},
        {"cut at the start of the scan", [](const QByteArray &d) { return d.left(JpegScanStart(d)); }, true},
        {"cut at a tenth of the scan", CutInScan(0.1), true},
        {"cut at a quarter of the scan", CutInScan(0.25), true},
        {"cut in the middle of the scan", CutInScan(0.5), true},
        {"cut near the end of the scan", CutInScan(0.9), true},
        {"end marker in the scan", EndMarkerInScan, true},
    };
}

} // namespace testsupport
