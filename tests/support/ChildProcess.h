#pragma once
// A forked child: its memory capped, and waiting for it within a time limit.
#include <chrono>
#include <optional>

#include <sys/types.h>

namespace testsupport {

// Caps this process's address space at what it uses now plus `extraMegabytes`; false when it
// cannot.
bool CapAddressSpaceAbove(long extraMegabytes);

// The child's wait status, or nothing when it did not end within `limit` (it is then killed and
// reaped).
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit);

} // namespace testsupport
