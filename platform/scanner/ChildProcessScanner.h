#pragma once
// The scanner of the program: every device search and every scan runs the helper program
// `vellumo-scan` as a child process (line format: ScanHelperProtocol.h). A SANE backend can hang
// inside libsane, for instance while it cancels a scan; a child process can always be killed, so
// each call here ends within its time limits whatever the helper does.
#include "platform/scanner/Scanner.h"

namespace platform {

struct ScanTimeLimits {
    int SearchMs = 20000;   // the whole device search (network scanners answer slowly)
    int SilenceMs = 120000; // a scan during which the helper says nothing (a lamp warming up)
    int StopMs = 2000;      // from a stop request, or from the helper's last word, to the kill
};

class ChildProcessScanner : public Scanner {
public:
    explicit ChildProcessScanner(QString program = DefaultProgram(), ScanTimeLimits limits = {});

    // vellumo-scan in the program's folder.
    static QString DefaultProgram();

    // Devices the helper reported before a stop or the time limit stay in the result.
    DeviceSearch ListDevices(const std::atomic_bool *stop) override;
    // The helper writes into a private folder beside targetFile; only a finished picture is moved
    // to targetFile, and the folder goes whatever happened.
    ScanOutcome Acquire(const ScanParameters &parameters, const QString &targetFile,
                        const std::atomic_bool *stop, const ScanProgress &progress = {}) override;

private:
    QString m_program;
    ScanTimeLimits m_limits;
};

} // namespace platform
