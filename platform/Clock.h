#pragma once
// The one source of the current time, so that tests can pin dates, file identifiers and keys.
#include <QDateTime>
#include <functional>

namespace platform {

class Clock {
public:
    // Local time now, or the pinned time when one is set.
    static QDateTime Now();
    // Pins the time (an invalid QDateTime unpins it).
    static void Pin(const QDateTime &when);
    // Milliseconds of a monotonic clock (never pinned).
    static qint64 TickCount();
};

// Pins the clock for a scope.
class PinnedClock {
public:
    explicit PinnedClock(const QDateTime &when) { Clock::Pin(when); }
    ~PinnedClock() { Clock::Pin({}); }
    PinnedClock(const PinnedClock &) = delete;
    PinnedClock &operator=(const PinnedClock &) = delete;
};

} // namespace platform
