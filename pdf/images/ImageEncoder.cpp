/*
 * Turns a picture into image stream bytes and a TPdfImageDescription. A JPEG file is checked by
 * its header and copied byte for byte. A bitmap is either deflated as palette indices or RGB rows,
 * JPEG-encoded by WriteJpeg, or CCITT-coded by TVCCITTCompression. Each path writes the stream to
 * the ByteSink as it goes and returns the values the image dictionary needs. CopyJpegFile first
 * asks TakeWrittenJpeg for bytes this program already holds for the path, and reads the disk only
 * when it gets a null array.
 */
#include "pdf/images/ImageEncoder.h"

#include "pdf/images/JpegHeader.h"
#include "pdf/images/JpegWriter.h"
#include "pdf/images/PdfCCITT.h"
#include "pdf/images/WrittenJpeg.h"
#include "pdf/objects/PdfStreamStore.h"
#include "platform/Exception.h"

#include <QFile>

#include <algorithm>

namespace pdf {
namespace {

// A file smaller than this gets a buffer of its own size; a larger one reuses one 1 MiB buffer for
// every read.
constexpr qint64 kCopyChunk = 1024 * 1024;

// Only grey, RGB and CMYK counts are accepted. Any other count, for example 2, throws before a
// single byte reaches the sink.
void CheckComponents(const JpegHeader &header) {
    if (header.components != 1 && header.components != 3 && header.components != 4)
        throw platform::Exception(QString("Unsupported JPEG colour components: %1.").arg(header.components));
}

// Only the low four bits are used, so HexDigit(0xAB) is 'B' and HexDigit(0xAB >> 4) is 'A'.
char HexDigit(int v) {
    return "0123456789ABCDEF"[v & 15];
}

} // namespace

// The mono formats count as palette pictures because EncodeFlate widens them to Indexed8.
bool IsPaletteFormat(QImage::Format format) {
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
           format == QImage::Format_Indexed8;
}

// There are always exactly 256 groups whatever the palette size, and entries past 256 are dropped.
// For example, qRgb(255,128,0) gives "FF8000 ".
QByteArray IndexedLookupHex(const QList<QRgb> &palette) {
    QByteArray text;
    text.reserve(256 * 7);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        for (int v : {qRed(c), qGreen(c), qBlue(c)}) {
            text.append(HexDigit(v >> 4));
            text.append(HexDigit(v));
        }
        text.append(' ');
    }
    return text;
}

namespace {

// Copies the JPEG file's bytes into `out` and returns its header.
JpegHeader CopyJpegFile(const QString &path, ByteSink &out) {
    // A file this program has just written and nobody changed since is taken from memory.
    const QByteArray written = TakeWrittenJpeg(path);
    // When the cache holds bytes, the header is parsed from memory and no file is opened.
    if (!written.isNull()) {
        const JpegHeader header = ReadJpegHeader(written);
        CheckComponents(header);
        out.Write(written);
        return header;
    }
    // The header is parsed and checked before the file is opened, so an unreadable JPEG throws
    // before anything is written to out.
    const JpegHeader header = ReadJpegHeader(path);
    CheckComponents(header);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(QString("Cannot open the JPEG file %1.").arg(path));
    // One buffer for every chunk: a fresh one each time would be mapped and cleared anew.
    const qint64 size = file.size();
    // For example, a 300 KB file gets a 300 KB buffer and a 5 MB file a 1 MiB one. A size of 0 or
    // less falls back to the full chunk.
    QByteArray chunk(qsizetype(size > 0 ? std::min(kCopyChunk, size) : kCopyChunk), Qt::Uninitialized);
    qint64 n = 0;
    // QFile::read returns 0 at the end and -1 on error, and either one ends the loop.
    while ((n = file.read(chunk.data(), chunk.size())) > 0)
        out.Write(chunk.constData(), n);
    // Bytes from chunks read before a failure are already in out when this throws.
    if (n < 0 || file.error() != QFileDevice::NoError)
        throw platform::Exception(QString("Cannot read the JPEG file %1.").arg(path));
    return header;
}

} // namespace

TPdfImageDescription EncodeJpegFile(const QString &path, ByteSink &out) {
    const JpegHeader header = CopyJpegFile(path, out);

    TPdfImageDescription d;
    d.kind = TPdfImageKind::Jpeg;
    d.width = header.width;
    d.height = header.height;
    d.colorSpace = JpegColorSpace(header);
    // The flag is set only for four-component frames with an Adobe segment. A three-component file
    // with that segment keeps it false.
    d.invertedCmyk = header.components == 4 && header.adobeMarker;
    d.bitsPerComponent = 8;
    return d;
}

// Each scanline adds exactly width bytes, or width × 3 for RGB, so QImage's 32-bit row padding
// never reaches the stream. For example, a 5-pixel RGB888 row is 16 bytes in memory but sends 15.
TPdfImageDescription EncodeFlate(const QImage &bitmap, ByteSink &out) {
    TPdfImageDescription d;
    d.kind = TPdfImageKind::Flate;
    d.width = bitmap.width();
    d.height = bitmap.height();
    d.bitsPerComponent = 8;
    TPdfDeflater deflater(out);
    if (IsPaletteFormat(bitmap.format())) {
        const QImage indexed = bitmap.format() == QImage::Format_Indexed8
                                   ? bitmap
                                   : bitmap.convertToFormat(QImage::Format_Indexed8);
        // An Indexed8 picture with no colour table has nothing to build the /Indexed lookup from.
        if (indexed.colorTable().isEmpty())
            throw platform::Exception("Palette error");
        d.colorSpace = "Indexed";
        d.indexedLookup = IndexedLookupHex(indexed.colorTable());
        for (int y = 0; y < indexed.height(); ++y)
            deflater.Add(indexed.constScanLine(y), std::size_t(indexed.width()));
    } else {
        const QImage rgb =
            bitmap.format() == QImage::Format_RGB888 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB888);
        d.colorSpace = "DeviceRGB";
        for (int y = 0; y < rgb.height(); ++y)
            deflater.Add(rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
    }
    // a picture without pixels still gets a valid (empty) deflate stream
    deflater.Finish();
    return d;
}

TPdfImageDescription EncodeBitmap(const QImage &bitmap, TPdfImageKind kind, bool imageMask, int jpegQuality,
                                  ByteSink &out) {
    if (imageMask)
        kind = TPdfImageKind::Ccitt42;
    switch (kind) {
    case TPdfImageKind::Jpeg: {
        if (bitmap.isNull())
            throw platform::Exception("Unsupported image format.");
        WriteJpeg(bitmap, jpegQuality, out);
        TPdfImageDescription d;
        d.kind = kind;
        d.width = bitmap.width();
        d.height = bitmap.height();
        d.colorSpace = "DeviceRGB";
        return d;
    }
    case TPdfImageKind::Flate:
        return EncodeFlate(bitmap, out);
    case TPdfImageKind::Ccitt31:
    case TPdfImageKind::Ccitt32:
    case TPdfImageKind::Ccitt42: {
        // This gives CompressImage the number it switches on; anything but 31 or 32 is treated
        // there as 42.
        const int modeNumber = kind == TPdfImageKind::Ccitt31 ? 31 : kind == TPdfImageKind::Ccitt32 ? 32 : 42;
        TVCCITTCompression coder;
        coder.CompressImage(bitmap, modeNumber, &out);
        TPdfImageDescription d;
        d.kind = kind;
        d.width = bitmap.width();
        d.height = bitmap.height();
        d.bitsPerComponent = 1;
        d.imageMask = imageMask;
        // An image mask is declared without a colour space, and the empty array marks that
        // absence.
        d.colorSpace = imageMask ? QByteArray() : QByteArray("DeviceGray");
        const TCCITT mode = kind == TPdfImageKind::Ccitt31   ? TCCITT::CCITT31D
                            : kind == TPdfImageKind::Ccitt32 ? TCCITT::CCITT32D
                                                             : TCCITT::CCITT42D;
        // The K value comes from the mode: 0 for Ccitt31, kTwoDimensionalK for Ccitt32, and -1 for
        // Ccitt42.
        d.ccittK = TVCCITTCompression::KParameter(mode);
        return d;
    }
    }
    // This is reached only for a kind value outside the cases of the switch.
    throw platform::Exception("Unsupported image format.");
}

} // namespace pdf
