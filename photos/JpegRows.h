#pragma once
// JPEG decoding and encoding a few rows at a time through libjpeg, with the settings Qt's JPEG
// reader and writer use, so that rows read here hold the pixels QImageReader gives and a file
// written here holds the bytes QImageWriter writes (baseline, Huffman tables not optimised,
// 4:2:0, the quality's standard tables, the density of the picture).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdio>
#include <memory>

namespace photos {

// The DCT scale (scaleNum / 8) Qt's JPEG reader decodes at for a requested size: the smallest
// M/8 not below it.
int DctScaleFor(const QSize &stored, const QSize &wanted);

class JpegRowReader {
public:
    JpegRowReader();
    ~JpegRowReader();
    JpegRowReader(const JpegRowReader &) = delete;
    JpegRowReader &operator=(const JpegRowReader &) = delete;

    // Reads the header. False when the file is not a JPEG libjpeg reads, or claims more pixels
    // than kMaxPhotoPixels.
    bool Open(const QString &path);
    // The stored size.
    QSize StoredSize() const;
    // The size decoding at scaleNum / 8 gives, before Start.
    QSize OutputSize(int scaleNum);
    // Whether libjpeg holds the photo's whole coefficient image while decoding it (a progressive
    // or other multi-scan JPEG), whatever the scale.
    bool MultiScan() const;
    // What libjpeg's decoder holds while decoding at scaleNum / 8, before Start: the whole
    // coefficient image of a multi-scan photo, and its row buffers.
    qint64 DecoderMemory(int scaleNum);
    // Decodes at scaleNum / 8 of the stored size (libjpeg's DCT scaling) and returns that size.
    QSize Start(int scaleNum);
    // The format the rows come in, as Qt's reader decodes them: Grayscale8 for one component,
    // else RGB32 (CMYK turned into RGB as Qt does). Known from Open on.
    QImage::Format RowFormat() const;
    // Decodes the next `count` rows into `dest` (rows `bytesPerLine` apart). False on a
    // decoding error or once libjpeg has warned that pixel data is missing or corrupt (a file
    // cut short, a marker or bad code in the scan): such a photo is unreadable, not grey in
    // part. The reader then stays failed.
    bool ReadRows(uchar *dest, qsizetype bytesPerLine, int count);
    // Decodes any rows not read yet and reads the file to its end, where libjpeg reports damage
    // past the last row (an unknown marker in the scan data, say), as Qt's reader does after the
    // whole picture. False when the file is damaged so that Qt's reader refuses it, or when
    // pixel data was missing or corrupt.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

class JpegRowWriter {
public:
    JpegRowWriter();
    ~JpegRowWriter();
    JpegRowWriter(const JpegRowWriter &) = delete;
    JpegRowWriter &operator=(const JpegRowWriter &) = delete;

    // Starts a three-component JPEG of `size` into `out` at `quality`, with the density of an
    // image of these dots per metre, as QImageWriter sets it.
    bool Start(QByteArray *out, const QSize &size, int quality, int dotsPerMeterX, int dotsPerMeterY);
    // Appends the rows of an RGB32 band, top to bottom.
    bool WriteRows(const QImage &band);
    // Ends the file. False when anything failed or not every row was written.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

// Whether a JPEG decodes without libjpeg warning of missing or corrupt pixel data (and so as
// JpegRowReader takes it). Decodes at 1/8 scale; a multi-scan photo's coefficients are held.
bool JpegPixelsIntact(const QString &path);

// Whether the file starts like a JPEG (an SOI marker followed by another marker).
bool LooksLikeJpeg(const QString &path);

} // namespace photos
