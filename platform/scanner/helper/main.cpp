// vellumo-scan: the device search or one scan through SANE, in a process of its own, so that a
// backend that hangs (for instance while it cancels a scan) takes only this process with it.
// Usage and output: platform/scanner/ScanHelperProtocol.h.
#include "platform/scanner/ScanHelperProtocol.h"
#include "platform/scanner/helper/SaneScan.h"
#include "platform/scanner/helper/StopSignals.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: %s list\n       %s scan <device> <color|gray> <dpi> <file>\n",
                 platform::scanhelper::ProgramName(), platform::scanhelper::ProgramName());
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    using namespace platform::scanhelper;
    // First, before libsane starts any thread of its own.
    const scanhelper::StopSignals stopSignals(scanhelper::RequestStop);
    // The program that started us went away: stop too rather than scan for nobody.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2 && std::strcmp(argv[1], kList) == 0) {
        scanhelper::ListDevices();
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], kScan) == 0) {
        scanhelper::ScanRequest request;
        request.DeviceId = QString::fromLocal8Bit(argv[2]);
        if (std::strcmp(argv[3], kColor) == 0)
            request.Color = true;
        else if (std::strcmp(argv[3], kGray) == 0)
            request.Color = false;
        else
            return Usage();
        bool ok = false;
        request.Resolution = QByteArray(argv[4]).toInt(&ok);
        if (!ok || request.Resolution <= 0)
            return Usage();
        request.TargetFile = QString::fromLocal8Bit(argv[5]);
        scanhelper::Scan(request);
        return 0;
    }
    return Usage();
}
