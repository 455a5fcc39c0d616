#include "DamagedJpegs.h"

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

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
        return d.left(start + qsizetype(double(d.size() - 2 - start) * share));
    };
}

// The first stuffed FF 00 past the middle of the first scan turned into an end-of-image marker.
QByteArray EndMarkerInScan(QByteArray d) {
    const qsizetype start = JpegScanStart(d);
    const qsizetype next = d.indexOf(QByteArray("\xFF\xDA", 2), start);
    const qsizetype middle = start + ((next < 0 ? d.size() : next) - start) / 2;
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
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool cmyk = kind == JpegKind::Cmyk;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&info);
    if (kind == JpegKind::Arithmetic)
        info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * size_t(info.input_components));
    quint32 s = 99;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int(s >> 26) - 32;
            JSAMPLE *px = &row[size_t(x) * size_t(info.input_components)];
            px[0] = JSAMPLE(qBound(0, 50 + 150 * x / width + noise, 255));
            px[1] = JSAMPLE(qBound(0, 70 + 140 * y / height + noise, 255));
            px[2] = JSAMPLE(qBound(0, 200 - 120 * (x + y) / (width + height) + noise, 255));
            if (cmyk)
                px[3] = JSAMPLE(200 + (x + y) % 56);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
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
