/*
 * Helpers for tests that run work in a forked child. One caps this process's address space above
 * its current size, and one waits for a child until a deadline.
 */
#include "ChildProcess.h"

#include <QFile>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>

namespace testsupport {

// The current size is read in kB from the VmSize line. For example, 100000 kB used plus 50 MB
// gives (100000 + 51200) * 1024 = 154828800 bytes. Soft and hard limits are both set. Without a
// VmSize line, no limit is set and false is returned.
bool CapAddressSpaceAbove(long extraMegabytes) {
    long usedKb = 0;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                usedKb = line.mid(7).trimmed().split(' ').value(0).toLong();
    const rlim_t cap = static_cast<rlim_t>(usedKb + extraMegabytes * 1024) * 1024;
    const rlimit limit{cap, cap};
    return usedKb != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // The child is polled every 10 ms without blocking. Past the deadline it is killed and then
    // waited for with blocking, so it is reaped before returning.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

} // namespace testsupport
