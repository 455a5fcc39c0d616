#pragma once
// Scanning one image through the installed platform::Scanner: the device and parameter choice
// (through the platform's modal door), then the scan on a worker thread while events go on.
#include "photos/scan/ScanSession.h"

#include <atomic>

namespace scan {

class ScanDeviceDialog;

// A search that ends without a device: NoDevice (SearchTimedOut when its time limit ended it,
// Cancelled when the user stopped it). A search stopped early that found devices offers them. The
// choice cancelled: Cancelled. The device search and the scan run on a worker; busy(true/false)
// brackets each of them, and cancel may be set meanwhile (by the dialog's stop button).
// progress(percent) follows the scan on the calling thread (-1: its size is not known).
AcquireResult AcquireFromScanner(ScanDeviceDialog &choice, const QString &targetFile,
                                 std::atomic_bool &cancel, const std::function<void(bool)> &busy = {},
                                 const std::function<void(int)> &progress = {});

} // namespace scan
