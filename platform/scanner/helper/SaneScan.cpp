#include "platform/scanner/helper/SaneScan.h"

#include "platform/FileWrite.h"
#include "platform/scanner/ScanHelperProtocol.h"
#include "platform/scanner/helper/ScanFrames.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <set>
#include <string>
#include <vector>

namespace scanhelper {
namespace {

namespace protocol = platform::scanhelper;

void Say(std::initializer_list<QByteArray> fields) {
    const QByteArray line = protocol::Line(fields);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void SayOutcome(const char *outcome, const QByteArray &detail = {}) {
    Say({protocol::kOutcome, outcome, detail});
}

std::atomic_bool g_stopRequested{false};

// Also a stop signal the watching thread has not taken yet.
bool StopRequested() {
    if (g_stopRequested.load())
        return true;
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (const int s : protocol::kStopSignals)
        if (sigismember(&pending, s) == 1)
            return true;
    return false;
}

// A stop while sane_read waits makes it return: the scanning thread lets this signal through
// only while it is in sane_read, and the signal's handler does nothing, so the call waiting in the
// backend returns interrupted. The scanning thread then cancels the scan itself: backends are not
// to be called from a signal handler or from a second thread while they read (the test backend
// joins its reader thread in sane_cancel, for one).
int InterruptSignal() {
    return SIGRTMIN + 1;
}

pthread_t g_scanThread; // set once, before g_scanThreadKnown
std::atomic_bool g_scanThreadKnown{false};

void Interrupted(int) {}

sigset_t InterruptSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, InterruptSignal());
    return set;
}

// Makes the calling thread the scanning thread: the interrupt signal is blocked there (and in
// every thread it starts) except during sane_read.
void BecomeTheScanningThread() {
    const sigset_t interrupt = InterruptSignalSet();
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the call waiting returns
    sigaction(InterruptSignal(), &action, nullptr);
    g_scanThread = pthread_self();
    g_scanThreadKnown = true;
}

SANE_Status InterruptibleRead(SANE_Handle device, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) {
    const sigset_t interrupt = InterruptSignalSet();
    *length = 0;
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    // A stop whose signal came at the unblocking is seen here; one that comes between this check
    // and the wait is passed on again (RequestStop is repeated while the helper runs).
    const SANE_Status status =
        StopRequested() ? SANE_STATUS_CANCELLED : sane_read(device, data, maxLength, length);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    return status;
}

// sane_init ... sane_exit around the whole run.
class SaneSession {
public:
    SaneSession() {
        SANE_Int version = 0;
        m_status = sane_init(&version, nullptr);
    }
    ~SaneSession() {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    SANE_Status Status() const { return m_status; }

private:
    SANE_Status m_status;
};

class DeviceHandle {
public:
    explicit DeviceHandle(SANE_Handle h) : m_h(h) {}
    ~DeviceHandle() {
        sane_cancel(m_h);
        sane_close(m_h);
    }
    SANE_Handle get() const { return m_h; }

private:
    SANE_Handle m_h;
};

enum class Access { Read, Write };

// The index of the active option with this name that allows the access, or -1.
int FindOption(SANE_Handle h, const char *name, const SANE_Option_Descriptor **descriptor,
               Access access = Access::Write) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
            (access == Access::Read || SANE_OPTION_IS_SETTABLE(d->cap))) {
            *descriptor = d;
            return i;
        }
    }
}

// Chooses the mode the device lists under the standard name, else one whose name contains it.
void SetMode(SANE_Handle h, bool color) {
    const SANE_Option_Descriptor *d = nullptr;
    const int index = FindOption(h, SANE_NAME_SCAN_MODE, &d);
    if (index < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
        d->size <= 0)
        return;
    const char *wanted = color ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    const char *chosen = nullptr;
    for (const SANE_String_Const *s = d->constraint.string_list; *s && !chosen; ++s)
        if (std::strcmp(*s, wanted) == 0)
            chosen = *s;
    for (const SANE_String_Const *s = d->constraint.string_list; *s && !chosen; ++s)
        if (QString::fromUtf8(*s).contains(QString::fromLatin1(wanted), Qt::CaseInsensitive))
            chosen = *s;
    if (!chosen || std::strlen(chosen) + 1 > size_t(d->size))
        return;
    std::vector<char> value(size_t(d->size), '\0');
    std::memcpy(value.data(), chosen, std::strlen(chosen));
    sane_control_option(h, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
}

// Sets the resolution nearest to the one asked for within the device's constraint.
void SetResolution(SANE_Handle h, int dpi) {
    const SANE_Option_Descriptor *d = nullptr;
    const int index = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
    if (index < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
        d->size < int(sizeof(SANE_Word)))
        return;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    auto toWord = [fixed](double v) { return fixed ? SANE_FIX(v) : SANE_Word(std::lround(v)); };
    double value = dpi;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range *r = d->constraint.range;
        value = std::clamp(value, toDouble(r->min), toDouble(r->max));
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list &&
               d->constraint.word_list[0] > 0) {
        double best = toDouble(d->constraint.word_list[1]);
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) {
            const double v = toDouble(d->constraint.word_list[i]);
            if (std::abs(v - dpi) < std::abs(best - dpi))
                best = v;
        }
        value = best;
    }
    // A list-valued option (one value per colour) gets the same value everywhere.
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word), toWord(value));
    sane_control_option(h, index, SANE_ACTION_SET_VALUE, words.data(), nullptr);
}

// The value of an active number option (its first value when it holds one per colour), or 0 when
// the device has none or will not tell it.
double NumberOption(SANE_Handle h, const char *name) {
    const SANE_Option_Descriptor *d = nullptr;
    const int index = FindOption(h, name, &d, Access::Read);
    if (index < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
        d->size < int(sizeof(SANE_Word)) || !(d->cap & SANE_CAP_SOFT_DETECT))
        return 0;
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word), 0);
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return 0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(words[0]) : double(words[0]);
}

struct Resolution {
    double X = 0, Y = 0; // dots per inch
};

// The resolution the device will scan at, as it says after the options are set ("resolution",
// or "x-resolution", and "y-resolution" where the two may differ); what was asked for where it
// says nothing.
Resolution DeviceResolution(SANE_Handle h, int asked) {
    auto plausible = [](double dpi) { return dpi >= 1 && dpi <= 100000; };
    Resolution r;
    r.X = NumberOption(h, SANE_NAME_SCAN_RESOLUTION);
    if (!plausible(r.X))
        r.X = NumberOption(h, SANE_NAME_SCAN_X_RESOLUTION);
    if (!plausible(r.X))
        r.X = asked;
    r.Y = NumberOption(h, SANE_NAME_SCAN_Y_RESOLUTION);
    if (!plausible(r.Y))
        r.Y = r.X;
    return r;
}

// Pictures carry their resolution in dots per metre.
void SetResolutionOf(QImage &image, const Resolution &r) {
    image.setDotsPerMeterX(int(std::lround(r.X / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(r.Y / 0.0254)));
}

platform::ScanFrame::Kind KindOf(SANE_Frame frame) {
    using Kind = platform::ScanFrame::Kind;
    switch (frame) {
    case SANE_FRAME_RGB:
        return Kind::Rgb;
    case SANE_FRAME_RED:
        return Kind::Red;
    case SANE_FRAME_GREEN:
        return Kind::Green;
    case SANE_FRAME_BLUE:
        return Kind::Blue;
    default:
        return Kind::Gray;
    }
}

bool SingleColourFrame(SANE_Frame frame) {
    return frame == SANE_FRAME_RED || frame == SANE_FRAME_GREEN || frame == SANE_FRAME_BLUE;
}

// Larger scans than this are refused rather than risking the memory of the machine.
constexpr qsizetype kMaxFrameBytes = qsizetype(1536) * 1024 * 1024;

// "progress" lines: at each new percent, and at least every quarter second while the size is
// unknown, so the program sees the scan is alive without a flood of lines.
class ProgressReport {
public:
    ProgressReport() { m_sinceLine.start(); }
    void Frame(int index, int count, qsizetype expectedBytes) {
        m_frame = index;
        m_frames = std::max(count, 1);
        m_expected = expectedBytes;
        Bytes(0);
    }
    void Bytes(qsizetype received) {
        int percent = -1;
        if (m_expected > 0)
            percent = int((m_frame * 100 + std::min<qsizetype>(received * 100 / m_expected, 100)) / m_frames);
        if (percent == m_last && (percent >= 0 || m_sinceLine.elapsed() < 250))
            return;
        m_last = percent;
        m_sinceLine.restart();
        Say({protocol::kProgress, QByteArray::number(percent)});
    }

private:
    QElapsedTimer m_sinceLine;
    int m_frame = 0;
    int m_frames = 1;
    qsizetype m_expected = 0;
    int m_last = -2;
};

// Writes the scan through the program's verified replacement; the reason of a failure is returned.
// The PNG is made in memory first: the encoder never meets a failing disk (Qt's PNG writer leaks
// its buffers when a write fails under it).
bool WritePng(const QImage &image, const QString &path, QByteArray *failure) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *failure = writer.errorString().toUtf8();
        return false;
    }
    try {
        platform::WriteFileAtomically(path, png);
        return true;
    } catch (const platform::FileWriteError &e) {
        *failure = e.Message().toUtf8();
        return false;
    }
}

// Says "cancelled" when a stop was asked for; true then.
bool SaidStopped() {
    if (!StopRequested())
        return false;
    SayOutcome(protocol::kCancelled, protocol::kStopped);
    return true;
}

// Says how the scan ended; true when the scan goes on.
bool Going(SANE_Status status) {
    if (SaidStopped())
        return false;
    if (status == SANE_STATUS_CANCELLED) {
        SayOutcome(protocol::kCancelled, sane_strstatus(status));
        return false;
    }
    if (status != SANE_STATUS_GOOD) {
        SayOutcome(protocol::kFailed, sane_strstatus(status));
        return false;
    }
    return true;
}

// Reads every frame of the scan; reports the outcome itself when it returns false.
bool ReadFrames(SANE_Handle device, QList<platform::ScanFrame> &frames) {
    ProgressReport progress;
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        // Not started after a stop: a backend may not take a cancel just after its start.
        if (SaidStopped())
            return false;
        if (!Going(sane_start(device)))
            return false;
        SANE_Parameters p{};
        if (!Going(sane_get_parameters(device, &p)))
            return false;
        platform::ScanFrame frame;
        frame.Format = KindOf(p.format);
        frame.Depth = p.depth;
        frame.PixelsPerLine = p.pixels_per_line;
        frame.BytesPerLine = p.bytes_per_line;
        qsizetype expected = 0;
        if (p.lines > 0 && p.bytes_per_line > 0) {
            expected = qsizetype(p.lines) * p.bytes_per_line;
            if (expected > kMaxFrameBytes) {
                SayOutcome(protocol::kFailed, "scan too large");
                return false;
            }
            frame.Data.reserve(expected);
        }
        progress.Frame(int(frames.size()), SingleColourFrame(p.format) ? 3 : 1, expected);
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status =
                InterruptibleRead(device, buffer.data(), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF && !StopRequested())
                break;
            if (!Going(status))
                return false;
            if (frame.Data.size() + length > kMaxFrameBytes) {
                SayOutcome(protocol::kFailed, "scan too large");
                return false;
            }
            frame.Data.append(reinterpret_cast<const char *>(buffer.data()), length);
            progress.Bytes(frame.Data.size());
        }
        frames.append(std::move(frame));
        if (p.last_frame || frames.size() >= 3)
            return true;
    }
}

} // namespace

void RequestStop() {
    g_stopRequested = true;
    if (g_scanThreadKnown.load())
        pthread_kill(g_scanThread, InterruptSignal());
}

void ListDevices() {
    SaneSession session;
    if (session.Status() != SANE_STATUS_GOOD) {
        SayOutcome(protocol::kUnavailable, sane_strstatus(session.Status()));
        return;
    }
    std::set<std::string> said;
    for (const SANE_Bool localOnly : {SANE_TRUE, SANE_FALSE}) {
        const SANE_Device **list = nullptr;
        const SANE_Status status = sane_get_devices(&list, localOnly);
        // Devices found before a stop are said all the same: the program offers them.
        for (const SANE_Device **d = list; status == SANE_STATUS_GOOD && d && *d; ++d) {
            if (!(*d)->name || !said.insert((*d)->name).second)
                continue;
            Say({protocol::kDevice, (*d)->name, (*d)->vendor, (*d)->model, (*d)->type});
        }
        if (SaidStopped())
            return;
        if (status != SANE_STATUS_GOOD) {
            SayOutcome(protocol::kUnavailable, sane_strstatus(status));
            return;
        }
    }
    SayOutcome(protocol::kDone);
}

void Scan(const ScanRequest &request) {
    BecomeTheScanningThread();
    SaneSession session;
    if (session.Status() != SANE_STATUS_GOOD) {
        SayOutcome(protocol::kUnavailable, sane_strstatus(session.Status()));
        return;
    }
    SANE_Handle raw = nullptr;
    const QByteArray name = request.DeviceId.toUtf8();
    const SANE_Status opened = sane_open(name.constData(), &raw);
    if (opened != SANE_STATUS_GOOD) {
        Going(opened);
        return;
    }
    const DeviceHandle device(raw);
    if (SaidStopped())
        return;
    SetMode(device.get(), request.Color);
    SetResolution(device.get(), request.Resolution);
    const Resolution resolution = DeviceResolution(device.get(), request.Resolution);

    QList<platform::ScanFrame> frames;
    if (!ReadFrames(device.get(), frames) || SaidStopped())
        return;
    QImage image = platform::ImageFromScanFrames(frames);
    if (image.isNull()) {
        SayOutcome(protocol::kFailed, "the device delivered no picture");
        return;
    }
    SetResolutionOf(image, resolution);
    QByteArray failure;
    if (!WritePng(image, request.TargetFile, &failure))
        SayOutcome(protocol::kFailed, failure);
    else
        SayOutcome(protocol::kDone);
}

} // namespace scanhelper
