#pragma once
// libjpeg's errors for the whole-file JPEG operations: a fatal error jumps back to the call that
// set the jump; a warning (a file cut short, a bad code in a scan, stray bytes) is noted, and
// the operation counts such a file as damaged, as TurboJPEG's stop-on-warning does.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace photos {

struct JpegLibErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool warned = false;
};

// Points `info`'s error manager at `errors`; the caller sets the jump before any libjpeg call.
void UseJpegLibErrors(j_common_ptr info, JpegLibErrors &errors);

} // namespace photos
