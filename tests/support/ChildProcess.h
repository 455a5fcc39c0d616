#pragma once
// Waiting for a forked child within a time limit.
#include <chrono>
#include <optional>

#include <sys/types.h>

namespace testsupport {

// The child's wait status, or nothing when it did not end within `limit` (it is then killed and
// reaped).
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit);

} // namespace testsupport
