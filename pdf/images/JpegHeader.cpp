/*
 * Reads a JPEG's frame header through libjpeg, from an open file or from memory, without decoding
 * any pixel. libjpeg reports a fatal error by calling error_exit. OnError formats the message into
 * the ErrorManager and longjmps back into ReadHeader, which returns false. The public overloads
 * turn that false into a platform::Exception. JpegColorSpace maps a component count to a PDF
 * device colour space.
 */
#include "pdf/images/JpegHeader.h"

#include "platform/Exception.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>

namespace pdf {
namespace {

// base must stay the first member, because OnError casts info->err, a pointer to base, back to
// ErrorManager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// error_exit must not return to libjpeg, so control jumps back to the setjmp in ReadHeader after
// the message is formatted.
void OnError(j_common_ptr info) {
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {} // warnings of a header read are of no interest

// Plain C-style so that longjmp skips no destructor. Returns false with a message on failure.
bool ReadHeader(FILE *file, const unsigned char *data, unsigned long size, JpegHeader *out, char *message) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.message[0] = 0;
    // setjmp returns 0 when first called and nonzero when OnError jumps back; the failure branch
    // then copies the message and frees the decompressor.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    if (file)
        jpeg_stdio_src(&info, file);
    else
        jpeg_mem_src(&info, data, size);
    // TRUE makes a stream that holds only tables, with no image, an error rather than a silent
    // success.
    jpeg_read_header(&info, TRUE);
    out->width = int(info.image_width);
    out->height = int(info.image_height);
    out->components = info.num_components;
    out->adobeMarker = info.saw_Adobe_marker;
    out->progressive = info.progressive_mode;
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

JpegHeader ReadJpegHeader(const QString &path) {
    // encodeName gives the file-system encoding of the path, so non-ASCII names reach fopen.
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        throw platform::Exception(QString("Cannot open the JPEG file %1.").arg(path));
    JpegHeader header;
    char message[JMSG_LENGTH_MAX];
    const bool ok = ReadHeader(file, nullptr, 0, &header, message);
    // The file is closed before any throw, so a failed parse does not keep the handle open.
    std::fclose(file);
    if (!ok)
        throw platform::Exception(QString::fromLocal8Bit(message));
    return header;
}

JpegHeader ReadJpegHeader(const QByteArray &data) {
    JpegHeader header;
    char message[JMSG_LENGTH_MAX];
    if (!ReadHeader(nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
                    static_cast<unsigned long>(data.size()), &header, message))
        throw platform::Exception(QString::fromLocal8Bit(message));
    return header;
}

// Every count other than 1 or 4 is declared RGB.
QByteArray JpegColorSpace(const JpegHeader &header) {
    switch (header.components) {
    case 1:
        return "DeviceGray";
    case 4:
        return "DeviceCMYK";
    default:
        return "DeviceRGB";
    }
}

} // namespace pdf
