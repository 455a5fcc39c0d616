#pragma once
// The scanner helper's work through libsane: the device search and one scan. Both report on the
// standard output in the line format of ScanHelperProtocol.h and end with an "outcome" line,
// written before libsane is shut down (a backend can hang while it cancels or closes).
#include <QString>

namespace scanhelper {

// Asks the search or the scan under way to stop; safe from any thread. A scan waiting in
// sane_read returns from it at once; the scan is then cancelled at the device (sane_cancel).
// Call it again now and then until the helper ends: a read that began just as it came is
// interrupted by the next call.
void RequestStop();

// Local devices first, then the network's, so a search cut short still shows the local ones.
void ListDevices();

struct ScanRequest {
    QString DeviceId;
    bool Color = true;
    int Resolution = 150;
    QString TargetFile; // the picture as PNG, through a temporary file and a rename
};
void Scan(const ScanRequest &request);

} // namespace scanhelper
