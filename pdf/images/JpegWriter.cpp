/*
 * Encodes a QImage as baseline JPEG with libjpeg and streams the compressed bytes into a ByteSink
 * through a custom destination with a 64 KiB buffer. Writer gathers the error manager, the
 * destination, the jump buffer and the sink, and the callbacks reach it through client_data. Both
 * libjpeg errors and sink exceptions longjmp back into Compress, which returns false. WriteJpeg
 * then rethrows the sink's exception, or throws libjpeg's message when there is none.
 */
#include "pdf/images/JpegWriter.h"

#include "platform/Exception.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jpeglib.h>
#include <vector>

namespace pdf {
namespace {

// Each time the buffer fills, EmptyOutputBuffer hands all 65536 bytes to the sink and starts it
// again from the beginning.
constexpr std::size_t kBufferSize = 64 * 1024;

struct Writer {
    jpeg_error_mgr err;
    jpeg_destination_mgr dest;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    ByteSink *sink;
    JOCTET *buffer;
    std::exception_ptr sinkError; // an exception of the sink, carried across libjpeg's C frames
};

// Compress sets client_data before jpeg_create_compress, which leaves it unchanged.
Writer *WriterOf(j_compress_ptr info) {
    return static_cast<Writer *>(info->client_data);
}

void OnError(j_common_ptr info) {
    auto *w = static_cast<Writer *>(info->client_data);
    (*info->err->format_message)(info, w->message);
    std::longjmp(w->jump, 1);
}

// This runs at jpeg_start_compress and after each delivered buffer, pointing the write position
// back at the buffer's start.
void InitDestination(j_compress_ptr info) {
    Writer *w = WriterOf(info);
    info->dest->next_output_byte = w->buffer;
    info->dest->free_in_buffer = kBufferSize;
}

// A C++ exception must not unwind through libjpeg's C frames. So it is caught here and stored, and
// false tells the caller to longjmp instead.
bool Deliver(j_compress_ptr info, std::size_t size) {
    Writer *w = WriterOf(info);
    try {
        w->sink->Write(reinterpret_cast<const char *>(w->buffer), qint64(size));
        return true;
    } catch (...) {
        w->sinkError = std::current_exception();
        return false;
    }
}

// libjpeg calls this only when the buffer is full, so the whole kBufferSize is delivered.
// Returning TRUE tells libjpeg the output was taken and compression can continue.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    if (!Deliver(info, kBufferSize))
        std::longjmp(WriterOf(info)->jump, 1);
    InitDestination(info);
    return TRUE;
}

// Only the used part of the last buffer is delivered. For example, with 60000 bytes free, 5536
// bytes go to the sink.
void TermDestination(j_compress_ptr info) {
    if (!Deliver(info, kBufferSize - info->dest->free_in_buffer))
        std::longjmp(WriterOf(info)->jump, 1);
}

// No C++ object with a destructor lives in this frame: longjmp may leave it.
bool Compress(Writer *w, const unsigned char *const *rows, int width, int height, int quality) {
    jpeg_compress_struct info;
    info.client_data = w;
    info.err = jpeg_std_error(&w->err);
    w->err.error_exit = OnError;
    w->message[0] = 0;
    if (setjmp(w->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info); // keeps err and client_data
    w->dest.init_destination = InitDestination;
    w->dest.empty_output_buffer = EmptyOutputBuffer;
    w->dest.term_destination = TermDestination;
    info.dest = &w->dest;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization values within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Each call writes one row, and next_scanline advances by one per row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

void WriteJpeg(const QImage &image, int quality, ByteSink &out) {
    if (image.isNull())
        throw platform::Exception("Unsupported image format.");
    // Converting to RGB888 matches the three-component JCS_RGB input declared in Compress.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<const unsigned char *> rows(std::size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        rows[std::size_t(y)] = rgb.constScanLine(y);
    // The buffer lives in this frame, so it outlives every callback that Compress triggers.
    std::vector<JOCTET> buffer(kBufferSize);
    Writer w{};
    w.sink = &out;
    w.buffer = buffer.data();
    // Quality is clamped into libjpeg's range: 0 becomes 1 and 150 becomes 100.
    if (!Compress(&w, rows.data(), rgb.width(), rgb.height(), std::clamp(quality, 1, 100))) {
        // The sink's own exception goes first, because OnError never ran and so the message is
        // still empty.
        if (w.sinkError)
            std::rethrow_exception(w.sinkError);
        throw platform::Exception(QString::fromLocal8Bit(w.message));
    }
}

} // namespace pdf
