#pragma once
// The helper's stop signals (SIGTERM, SIGINT, SIGHUP), taken on a thread of their own. They are
// blocked in the thread that creates StopSignals and so in every thread started after it, the
// threads a SANE backend starts included: a backend that sets their disposition (several reset
// SIGTERM to its default in their reader thread, for the whole process) cannot end the helper
// with them, as they wait blocked until the watching thread reads them.
#include <functional>
#include <thread>

namespace scanhelper {

class StopSignals {
public:
    // Create before any other thread starts. onStop runs on the watching thread when stop signals
    // come, before they are taken (until then they show as pending), and again every
    // kRepeatMs from then on; one call at a time.
    explicit StopSignals(std::function<void()> onStop);
    // Later stop signals are ignored: the helper is ending anyway.
    ~StopSignals();

    static constexpr int kRepeatMs = 100;

    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    void Watch();

    std::function<void()> m_onStop;
    int m_signals = -1; // signalfd of the stop signals
    int m_wake = -1;    // eventfd: the watching thread is to end
    std::thread m_thread;
};

} // namespace scanhelper
