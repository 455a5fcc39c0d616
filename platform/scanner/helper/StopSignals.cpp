#include "platform/scanner/helper/StopSignals.h"

#include "platform/scanner/ScanHelperProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace scanhelper {
namespace {

namespace protocol = platform::scanhelper;

pthread_t g_watcher;

void SetDisposition(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = protocol::StopSignalSet();
    action.sa_flags = flags;
    for (const int s : protocol::kStopSignals)
        sigaction(s, &action, nullptr);
}

// A stop signal that a backend thread has unblocked for itself arrives there: it goes on to the
// watching thread, whose signalfd takes the signals sent to that thread too.
void PassToWatcher(int signal) {
    const int saved = errno;
    pthread_kill(g_watcher, signal);
    errno = saved;
}

// A process forked by a backend (a reader process) gets the stop signals as a program starts
// with them: unblocked, by default ending it. Its backend ends it with SIGTERM.
void ResetInForkedChild() {
    SetDisposition(SIG_DFL, 0);
    const sigset_t stop = protocol::StopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {
    const sigset_t stop = protocol::StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    m_signals = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    m_wake = eventfd(0, EFD_CLOEXEC);
    if (m_signals < 0 || m_wake < 0) {
        // Nothing could take them: they end the helper, as the program's kill would.
        pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
        return;
    }
    m_thread = std::thread(&StopSignals::Watch, this);
    g_watcher = m_thread.native_handle();
    SetDisposition(PassToWatcher, SA_RESTART);
    static const bool forkHandler = pthread_atfork(nullptr, nullptr, ResetInForkedChild) == 0;
    (void)forkHandler;
}

StopSignals::~StopSignals() {
    if (m_thread.joinable()) {
        SetDisposition(SIG_IGN, 0);
        const std::uint64_t one = 1;
        while (write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_signals >= 0)
        close(m_signals);
    if (m_wake >= 0)
        close(m_wake);
}

void StopSignals::Watch() {
    pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_wake, POLLIN, 0}};
    bool stopped = false;
    for (;;) {
        const int ready = poll(fds, 2, stopped ? kRepeatMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && fds[1].revents != 0)
            return;
        if (ready == 0 || (ready > 0 && fds[0].revents != 0)) {
            // Told before the signal is taken: until then it shows as pending.
            stopped = true;
            m_onStop();
            signalfd_siginfo info;
            while (read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
            }
        }
    }
}

} // namespace scanhelper
