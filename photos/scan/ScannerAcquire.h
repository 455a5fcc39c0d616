#pragma once
// Scanning one image through the installed platform::Scanner: the device and parameter choice
// (through the platform's modal door), then the scan on a worker thread while events go on.
#include "photos/scan/ScanSession.h"

#include <atomic>

namespace scan {

class ScanDeviceDialog;

// No device: Failed. The choice cancelled: Cancelled. cancel may be set while the scan runs
// (by a button of the waiting dialog); busy(true/false) brackets the scan itself.
AcquireResult AcquireFromScanner(ScanDeviceDialog &choice, const QString &targetFile,
                                 std::atomic_bool &cancel, const std::function<void(bool)> &busy = {});

} // namespace scan
