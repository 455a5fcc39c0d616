#include "platform/scanner/Scanner.h"

#include "platform/scanner/ScanFrames.h"

#include <QImageWriter>
#include <QSaveFile>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

QString ScannerDevice::DisplayName() const {
    QString name = (Vendor + ' ' + Model).trimmed();
    if (name.isEmpty())
        return Id;
    return name + QStringLiteral(" (") + Id + ')';
}

namespace {

std::unique_ptr<Scanner> &Installed() {
    static std::unique_ptr<Scanner> scanner = std::make_unique<SaneScanner>();
    return scanner;
}

// One SANE session at a time in the whole process: libsane keeps global state.
std::mutex &SessionMutex() {
    static std::mutex m;
    return m;
}

QString StatusText(SANE_Status status) {
    return QString::fromUtf8(sane_strstatus(status));
}

// sane_init ... sane_exit around one operation.
class SaneSession {
public:
    SaneSession() : m_lock(SessionMutex()) {
        SANE_Int version = 0;
        m_status = sane_init(&version, nullptr);
    }
    ~SaneSession() {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    bool Ok() const { return m_status == SANE_STATUS_GOOD; }
    QString Error() const { return StatusText(m_status); }

private:
    std::lock_guard<std::mutex> m_lock;
    SANE_Status m_status;
};

class DeviceHandle {
public:
    explicit DeviceHandle(SANE_Handle h) : m_h(h) {}
    ~DeviceHandle() {
        if (m_h) {
            sane_cancel(m_h);
            sane_close(m_h);
        }
    }
    SANE_Handle get() const { return m_h; }

private:
    SANE_Handle m_h;
};

// The index of the active, settable option with this name, or -1.
int FindOption(SANE_Handle h, const char *name, const SANE_Option_Descriptor **descriptor) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
            SANE_OPTION_IS_SETTABLE(d->cap)) {
            *descriptor = d;
            return i;
        }
    }
}

// Chooses the mode the device lists under the standard name, else one whose name contains it.
void SetMode(SANE_Handle h, ScanColorMode mode) {
    const SANE_Option_Descriptor *d = nullptr;
    const int index = FindOption(h, SANE_NAME_SCAN_MODE, &d);
    if (index < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
        d->size <= 0)
        return;
    const char *wanted =
        mode == ScanColorMode::Color ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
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

ScanFrame::Kind KindOf(SANE_Frame frame) {
    switch (frame) {
    case SANE_FRAME_RGB:
        return ScanFrame::Kind::Rgb;
    case SANE_FRAME_RED:
        return ScanFrame::Kind::Red;
    case SANE_FRAME_GREEN:
        return ScanFrame::Kind::Green;
    case SANE_FRAME_BLUE:
        return ScanFrame::Kind::Blue;
    default:
        return ScanFrame::Kind::Gray;
    }
}

// Larger scans than this are refused rather than risking the memory of the whole program.
constexpr qsizetype kMaxFrameBytes = qsizetype(1536) * 1024 * 1024;

ScanOutcome Failure(ScanStatus status, const QString &detail) {
    return {status, detail};
}

ScanOutcome StatusOutcome(SANE_Status status) {
    if (status == SANE_STATUS_CANCELLED)
        return Failure(ScanStatus::Cancelled, StatusText(status));
    return Failure(ScanStatus::Failed, StatusText(status));
}

bool Cancelled(const std::atomic_bool *cancel) {
    return cancel && cancel->load();
}

bool WritePng(const QImage &image, const QString &path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

Scanner &Scanner::Get() {
    return *Installed();
}

std::unique_ptr<Scanner> Scanner::Install(std::unique_ptr<Scanner> scanner) {
    std::unique_ptr<Scanner> previous = std::move(Installed());
    Installed() = std::move(scanner);
    return previous;
}

bool SaneScanner::ListDevices(QList<ScannerDevice> &devices, QString *error) {
    devices.clear();
    SaneSession session;
    if (!session.Ok()) {
        if (error)
            *error = session.Error();
        return false;
    }
    const SANE_Device **list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE); // network scanners too
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = StatusText(status);
        return false;
    }
    for (const SANE_Device **d = list; d && *d; ++d) {
        ScannerDevice device;
        device.Id = QString::fromUtf8((*d)->name);
        device.Vendor = QString::fromUtf8((*d)->vendor);
        device.Model = QString::fromUtf8((*d)->model);
        device.Type = QString::fromUtf8((*d)->type);
        devices.append(device);
    }
    return true;
}

ScanOutcome SaneScanner::Acquire(const ScanParameters &parameters, const QString &targetFile,
                                 const std::atomic_bool *cancel) {
    SaneSession session;
    if (!session.Ok())
        return Failure(ScanStatus::Unavailable, session.Error());
    SANE_Handle raw = nullptr;
    const QByteArray name = parameters.DeviceId.toUtf8();
    SANE_Status status = sane_open(name.constData(), &raw);
    if (status != SANE_STATUS_GOOD)
        return StatusOutcome(status);
    DeviceHandle device(raw);
    SetMode(device.get(), parameters.Mode);
    SetResolution(device.get(), parameters.Resolution);

    QList<ScanFrame> frames;
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        if (Cancelled(cancel))
            return Failure(ScanStatus::Cancelled, {});
        status = sane_start(device.get());
        if (status != SANE_STATUS_GOOD)
            return StatusOutcome(status);
        SANE_Parameters p{};
        status = sane_get_parameters(device.get(), &p);
        if (status != SANE_STATUS_GOOD)
            return StatusOutcome(status);
        ScanFrame frame;
        frame.Format = KindOf(p.format);
        frame.Depth = p.depth;
        frame.PixelsPerLine = p.pixels_per_line;
        frame.BytesPerLine = p.bytes_per_line;
        if (p.lines > 0 && p.bytes_per_line > 0) {
            const qsizetype expected = qsizetype(p.lines) * p.bytes_per_line;
            if (expected > kMaxFrameBytes)
                return Failure(ScanStatus::Failed, QStringLiteral("scan too large"));
            frame.Data.reserve(expected);
        }
        for (;;) {
            if (Cancelled(cancel))
                return Failure(ScanStatus::Cancelled, {});
            SANE_Int length = 0;
            status = sane_read(device.get(), buffer.data(), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return StatusOutcome(status);
            if (frame.Data.size() + length > kMaxFrameBytes)
                return Failure(ScanStatus::Failed, QStringLiteral("scan too large"));
            frame.Data.append(reinterpret_cast<const char *>(buffer.data()), length);
        }
        frames.append(std::move(frame));
        if (p.last_frame || frames.size() >= 3)
            break;
    }
    const QImage image = ImageFromScanFrames(frames);
    if (image.isNull())
        return Failure(ScanStatus::Failed, QStringLiteral("the device delivered no picture"));
    if (!WritePng(image, targetFile))
        return Failure(ScanStatus::Failed, QStringLiteral("cannot write ") + targetFile);
    return {ScanStatus::Done, {}};
}

} // namespace platform
