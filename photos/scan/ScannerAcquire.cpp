#include "photos/scan/ScannerAcquire.h"

#include "photos/scan/ScanDeviceDialog.h"
#include "platform/Ui.h"
#include "platform/scanner/Scanner.h"

#include <QDialog>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace scan {
namespace {

// Runs work on a worker while the calling thread goes on handling events: the scanner service
// can take seconds (network scanners answer slowly) to minutes (a scan), and meanwhile the
// window keeps painting and its stop button can be pressed.
template <class Work> auto RunWhileHandlingEvents(Work work) {
    using Result = decltype(work());
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

struct DeviceList {
    bool Available = false;
    QList<platform::ScannerDevice> Devices;
};

} // namespace

AcquireResult AcquireFromScanner(ScanDeviceDialog &choice, const QString &targetFile,
                                 std::atomic_bool &cancel, const std::function<void(bool)> &busy) {
    auto setBusy = [&busy](bool on) {
        if (busy)
            busy(on);
    };
    cancel = false;
    setBusy(true);
    const DeviceList list = RunWhileHandlingEvents([] {
        DeviceList l;
        l.Available = platform::Scanner::Get().ListDevices(l.Devices);
        return l;
    });
    setBusy(false);
    if (cancel)
        return AcquireResult::Cancelled;
    if (!list.Available)
        return AcquireResult::NoService;
    if (list.Devices.isEmpty())
        return AcquireResult::Failed;
    choice.SetDevices(list.Devices);
    if (platform::Ui::Get().ShowModal(&choice) != QDialog::Accepted)
        return AcquireResult::Cancelled;
    const platform::ScanParameters parameters = choice.Parameters();

    cancel = false;
    setBusy(true);
    const platform::ScanOutcome outcome = RunWhileHandlingEvents([parameters, targetFile, &cancel] {
        return platform::Scanner::Get().Acquire(parameters, targetFile, &cancel);
    });
    setBusy(false);
    switch (outcome.Status) {
    case platform::ScanStatus::Done:
        return AcquireResult::Done;
    case platform::ScanStatus::Cancelled:
        return AcquireResult::Cancelled;
    case platform::ScanStatus::Unavailable:
        return AcquireResult::NoService;
    case platform::ScanStatus::Failed:
        break;
    }
    return AcquireResult::Failed;
}

} // namespace scan
