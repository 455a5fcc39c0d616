/*
 * Process-wide clock: Now returns the pinned time when one is valid, and otherwise the system's
 * local time. Both are guarded by a mutex, so tests may pin from any thread. TickCount is
 * separate, and pinning never affects it.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QDateTime g_pinned;
} // namespace

QDateTime Clock::Now() {
    std::lock_guard lock(g_mutex);
    return g_pinned.isValid() ? g_pinned : QDateTime::currentDateTime();
}

void Clock::Pin(const QDateTime &when) {
    std::lock_guard lock(g_mutex);
    g_pinned = when;
}

qint64 Clock::TickCount() {
    // Started on the first call, so TickCount counts milliseconds from then, not from program
    // start. The static initialisation runs only once, even with concurrent callers.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace platform
