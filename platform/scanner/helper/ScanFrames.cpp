/*
 * Turns the frames a scanner delivered into one QImage. A single grey or RGB frame is copied line
 * by line through Sample, which scales each sample to 0..255. Three single-colour frames are first
 * matched to red, green and blue, then interleaved into RGB888. Valid checks the depth and that a
 * line's samples fit in BytesPerLine. WholeLines counts only complete lines. Any frame set that
 * does not fit one of these shapes gives a null image.
 */
#include "platform/scanner/helper/ScanFrames.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Sample i of a line as 0..255.
inline int Sample(const uchar *line, int depth, qsizetype i) {
    switch (depth) {
    case 1:
        // Bit 7 of each byte is the first sample: for i = 10 the byte is line[1] and the shift is
        // 7 - 2 = 5.
        return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
    case 16: {
        quint16 v;
        // memcpy reads the two bytes without needing line + 2 * i to be aligned for quint16.
        std::memcpy(&v, line + 2 * i, 2);
        // The high byte is kept, so 0xABCD becomes 0xAB (171).
        return v >> 8;
    }
    default:
        return line[i];
    }
}

// Bytes that `samples` samples of the depth need.
qsizetype BytesFor(qsizetype samples, int depth) {
    // One-bit samples round up to whole bytes: 10 samples need 2 bytes. Ten 16-bit samples need 20
    // bytes.
    return depth == 1 ? (samples + 7) / 8 : samples * (depth / 8);
}

bool Valid(const ScanFrame &f, int samplesPerPixel) {
    if (f.Depth != 1 && f.Depth != 8 && f.Depth != 16)
        return false;
    if (f.PixelsPerLine <= 0 || f.BytesPerLine <= 0)
        return false;
    // The multiplication is done in qsizetype to avoid overflowing int. Example: 100 RGB pixels at
    // depth 8 need 300 bytes, so BytesPerLine 304 passes (padding) and 299 fails.
    return BytesFor(qsizetype(f.PixelsPerLine) * samplesPerPixel, f.Depth) <= f.BytesPerLine;
}

int WholeLines(const ScanFrame &f) {
    // Integer division drops a partial last line: 1000 bytes at 304 per line gives 3 lines.
    return int(f.Data.size() / f.BytesPerLine);
}

// A frame that holds every sample of each pixel: grey (one sample) or RGB (three).
QImage SingleFrameImage(const ScanFrame &f, int samplesPerPixel, QImage::Format format) {
    if (!Valid(f, samplesPerPixel) || WholeLines(f) == 0)
        return {};
    QImage image(f.PixelsPerLine, WholeLines(f), format);
    if (image.isNull())
        return {};
    const bool lineArt = samplesPerPixel == 1 && f.Depth == 1; // a set bit is black
    // Each RGB888 pixel is three consecutive bytes, so sample index i maps straight onto output
    // byte i in both formats.
    const qsizetype samples = qsizetype(image.width()) * samplesPerPixel;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *in = reinterpret_cast<const uchar *>(f.Data.constData()) + qsizetype(y) * f.BytesPerLine;
        uchar *out = image.scanLine(y);
        for (qsizetype i = 0; i < samples; ++i) {
            const int v = Sample(in, f.Depth, i);
            out[i] = uchar(lineArt ? 255 - v : v);
        }
    }
    return image;
}

} // namespace

QImage ImageFromScanFrames(const QList<ScanFrame> &frames) {
    if (frames.isEmpty())
        return {};
    const ScanFrame &first = frames.front();
    if (frames.size() == 1 && first.Format == ScanFrame::Kind::Gray)
        return SingleFrameImage(first, 1, QImage::Format_Grayscale8);
    if (frames.size() == 1 && first.Format == ScanFrame::Kind::Rgb)
        return SingleFrameImage(first, 3, QImage::Format_RGB888);
    // Three-pass scanners: one frame per colour, in any order.
    if (frames.size() != 3)
        return {};
    const ScanFrame *channel[3] = {nullptr, nullptr, nullptr};
    for (const ScanFrame &f : frames) {
        int c = -1;
        switch (f.Format) {
        case ScanFrame::Kind::Red:
            c = 0;
            break;
        case ScanFrame::Kind::Green:
            c = 1;
            break;
        case ScanFrame::Kind::Blue:
            c = 2;
            break;
        default:
            return {};
        }
        // The same colour twice, a frame that cannot be read, or a width other than the first
        // frame's makes the whole set unusable. Depth may differ, since each frame is sampled on
        // its own.
        if (channel[c] || !Valid(f, 1) || f.PixelsPerLine != first.PixelsPerLine)
            return {};
        channel[c] = &f;
    }
    // The picture is only as tall as the shortest colour frame, so every output line has all three
    // channels.
    int lines = WholeLines(*channel[0]);
    for (const ScanFrame *f : channel)
        lines = std::min(lines, WholeLines(*f));
    if (lines == 0)
        return {};
    QImage image(first.PixelsPerLine, lines, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int c = 0; c < 3; ++c) {
        const ScanFrame &f = *channel[c];
        for (int y = 0; y < lines; ++y) {
            const uchar *in =
                reinterpret_cast<const uchar *>(f.Data.constData()) + qsizetype(y) * f.BytesPerLine;
            // Channel c starts at byte c of the line and repeats every 3 bytes.
            uchar *out = image.scanLine(y) + c;
            for (int x = 0; x < image.width(); ++x)
                out[3 * x] = uchar(Sample(in, f.Depth, x));
        }
    }
    return image;
}

} // namespace platform
