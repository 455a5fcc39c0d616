// "cancelledreader", a SANE backend for the scan tests: a grey 64 x 128 scan delivered a line at
// a time, while a reader thread of its own asks for asynchronous cancellation and loads a
// library over and over, so that the loader's lock is held for most of its time. The reader is
// cancelled and joined at the end of every scan and in sane_cancel, as SANE's own thread layer
// does with its readers.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// An 8-bit grey scan: one byte per pixel, so 64 bytes a line and 8192 bytes in all.
constexpr SANE_Int kPixels = 64;
constexpr SANE_Int kLines = 128;

// Per-handle state; readerRunning lets StopReader be called again after EOF, cancel and close
// without joining a thread twice.
struct Device {
    pthread_t reader{};
    bool readerRunning = false;
    bool scanning = false;
    SANE_Int delivered = 0;
};

// With the asynchronous cancel type, the cancel from StopReader can land at any instruction,
// including inside dlopen or dlclose. pthread_testcancel adds a plain cancellation point in each
// pass. The loop ends only through cancellation.
void *Reader(void *) {
    int old = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
    for (;;) {
        if (void *library = dlopen("libm.so.6", RTLD_NOW))
            dlclose(library);
        pthread_testcancel();
    }
    return nullptr;
}

// Cancel, then join: the join returns only once the reader has ended, so no thread outlives the
// scan or the handle.
void StopReader(Device *d) {
    if (!d->readerRunning)
        return;
    pthread_cancel(d->reader);
    pthread_join(d->reader, nullptr);
    d->readerRunning = false;
}

// Option 0, the option count, is the only option; other indices get no descriptor.
const SANE_Option_Descriptor kOptionCount{SANE_NAME_NUM_OPTIONS,
                                          SANE_TITLE_NUM_OPTIONS,
                                          SANE_DESC_NUM_OPTIONS,
                                          SANE_TYPE_INT,
                                          SANE_UNIT_NONE,
                                          sizeof(SANE_Word),
                                          SANE_CAP_SOFT_DETECT,
                                          SANE_CONSTRAINT_NONE,
                                          {nullptr}};
const SANE_Device kDevice{"0", "Vellumo", "cancelled reader", "virtual device"};
const SANE_Device *kDevices[] = {&kDevice, nullptr};

} // namespace

extern "C" {

SANE_Status sane_cancelledreader_init(SANE_Int *version, SANE_Auth_Callback) {
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_cancelledreader_exit() {}

SANE_Status sane_cancelledreader_get_devices(const SANE_Device ***list, SANE_Bool) {
    *list = kDevices;
    return SANE_STATUS_GOOD;
}

// Each open makes its own Device, which close stops and deletes.
SANE_Status sane_cancelledreader_open(SANE_String_Const, SANE_Handle *handle) {
    *handle = new Device;
    return SANE_STATUS_GOOD;
}

void sane_cancelledreader_close(SANE_Handle h) {
    auto *d = static_cast<Device *>(h);
    StopReader(d);
    delete d;
}

const SANE_Option_Descriptor *sane_cancelledreader_get_option_descriptor(SANE_Handle, SANE_Int option) {
    return option == 0 ? &kOptionCount : nullptr;
}

// Only reading option 0 is allowed, and it reports a count of 1: the count option itself.
SANE_Status sane_cancelledreader_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void *value,
                                                SANE_Int *info) {
    if (info)
        *info = 0;
    if (option != 0 || action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_INVAL;
    *static_cast<SANE_Word *>(value) = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_cancelledreader_get_parameters(SANE_Handle, SANE_Parameters *p) {
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = kPixels;
    p->pixels_per_line = kPixels;
    p->lines = kLines;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

// Flags are set only after the thread exists, so a failed pthread_create leaves the Device idle.
SANE_Status sane_cancelledreader_start(SANE_Handle h) {
    auto *d = static_cast<Device *>(h);
    if (d->scanning)
        return SANE_STATUS_DEVICE_BUSY;
    if (pthread_create(&d->reader, nullptr, Reader, nullptr) != 0)
        return SANE_STATUS_NO_MEM;
    d->readerRunning = true;
    d->scanning = true;
    d->delivered = 0;
    return SANE_STATUS_GOOD;
}

// Blocking read with 2 ms per call while the reader runs. With max 32768 each call gives
// min(32768, 64, 8192 - delivered) = 64 bytes of 0x80, so 128 reads then an EOF read that stops
// the reader. After cancel or before start it answers CANCELLED.
SANE_Status sane_cancelledreader_read(SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *length) {
    auto *d = static_cast<Device *>(h);
    *length = 0;
    if (!d->scanning)
        return SANE_STATUS_CANCELLED;
    if (d->delivered >= kPixels * kLines) {
        StopReader(d);
        d->scanning = false;
        return SANE_STATUS_EOF;
    }
    usleep(2000);
    const SANE_Int n = std::min({max, kPixels, kPixels * kLines - d->delivered});
    std::memset(data, 0x80, size_t(n));
    d->delivered += n;
    *length = n;
    return SANE_STATUS_GOOD;
}

// Joins the reader before the next read can run, so a read after cancel finds no thread and
// returns CANCELLED.
void sane_cancelledreader_cancel(SANE_Handle h) {
    auto *d = static_cast<Device *>(h);
    StopReader(d);
    d->scanning = false;
}

// Only blocking reads are offered: non-blocking mode and a select descriptor are refused.
SANE_Status sane_cancelledreader_set_io_mode(SANE_Handle, SANE_Bool) {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_cancelledreader_get_select_fd(SANE_Handle, SANE_Int *) {
    return SANE_STATUS_UNSUPPORTED;
}

} // extern "C"
