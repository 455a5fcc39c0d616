#pragma once
// The line format between the program and its scanner helper, `vellumo-scan`, the only program that
// loads libsane. The helper is started as
//   vellumo-scan list
//   vellumo-scan scan <device> <color|gray> <dpi> <file>
// and writes one line per event to its standard output, fields separated by tabs:
//   device   <id> <vendor> <model> <type>    a device found by the search
//   progress <percent>                       the scan goes on (-1 while its size is unknown)
//   outcome  <done|cancelled|failed|unavailable> [<detail>]   the last line
// A scan writes the picture losslessly (PNG, with the resolution the device scanned at) to <file>
// before it reports "done". SIGTERM asks the helper to stop; it then reports "cancelled", a search
// after saying the devices it found so far. SIGINT and SIGHUP do the same. The program starts the
// helper with these signals blocked, so a stop sent before the helper is ready waits for it.
#include <QByteArray>
#include <QByteArrayList>

#include <csignal>
#include <initializer_list>

namespace platform::scanhelper {

inline const char *ProgramName() {
    return "vellumo-scan";
}

inline constexpr char kList[] = "list";
inline constexpr char kScan[] = "scan";
inline constexpr char kColor[] = "color";
inline constexpr char kGray[] = "gray";

inline constexpr char kDevice[] = "device";
inline constexpr char kProgress[] = "progress";
inline constexpr char kOutcome[] = "outcome";

inline constexpr char kDone[] = "done";
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kFailed[] = "failed";
inline constexpr char kUnavailable[] = "unavailable";

// The detail of the "cancelled" that answers a stop signal.
inline constexpr char kStopped[] = "stopped on request";

// The signals that ask the helper to stop.
inline constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

inline sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kStopSignals)
        sigaddset(&set, s);
    return set;
}

// A line longer than this is not the helper's.
constexpr qsizetype kMaxLine = 4096;

// One line: the fields with tabs and line breaks inside them turned into spaces.
inline QByteArray Line(std::initializer_list<QByteArray> fields) {
    QByteArrayList clean;
    for (QByteArray f : fields) {
        f.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
        clean << f.left(kMaxLine / 8);
    }
    return clean.join('\t') + '\n';
}

} // namespace platform::scanhelper
