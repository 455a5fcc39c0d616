/*
 * Routes libjpeg's errors into a JpegLibErrors: fatal ones long-jump to its saved jump, warnings
 * set its flag, and no message is printed.
 */
#include "photos/JpegLibErrors.h"

namespace photos {
namespace {

void JumpBack(j_common_ptr info) {
    // Casting err back works because pub is the struct's first member.
    std::longjmp(reinterpret_cast<JpegLibErrors *>(info->err)->jump, 1);
}

void NoteWarning(j_common_ptr info, int level) {
    if (level < 0) // level >= 0 are trace messages
        reinterpret_cast<JpegLibErrors *>(info->err)->warned = true;
}

void Silent(j_common_ptr) {}

} // namespace

void UseJpegLibErrors(j_common_ptr info, JpegLibErrors &errors) {
    info->err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpBack;
    errors.pub.emit_message = NoteWarning;
    errors.pub.output_message = Silent;
    errors.warned = false;
}

} // namespace photos
