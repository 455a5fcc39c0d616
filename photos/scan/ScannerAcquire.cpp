#include "photos/scan/ScannerAcquire.h"

#include "photos/scan/ScanDeviceDialog.h"
#include "platform/Ui.h"
#include "platform/scanner/Scanner.h"

#include <QDialog>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace scan {

AcquireResult AcquireFromScanner(ScanDeviceDialog &choice, const QString &targetFile,
                                 std::atomic_bool &cancel, const std::function<void(bool)> &busy) {
    QList<platform::ScannerDevice> devices;
    if (!platform::Scanner::Get().ListDevices(devices))
        return AcquireResult::NoService;
    if (devices.isEmpty())
        return AcquireResult::Failed;
    choice.SetDevices(devices);
    if (platform::Ui::Get().ShowModal(&choice) != QDialog::Accepted)
        return AcquireResult::Cancelled;
    const platform::ScanParameters parameters = choice.Parameters();

    cancel = false;
    if (busy)
        busy(true);
    // The scan takes seconds to minutes: it runs on a worker so that the window keeps painting
    // and its stop button can be pressed.
    QFutureWatcher<platform::ScanOutcome> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<platform::ScanOutcome>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([parameters, targetFile, &cancel] {
        return platform::Scanner::Get().Acquire(parameters, targetFile, &cancel);
    }));
    if (!watcher.isFinished())
        loop.exec();
    const platform::ScanOutcome outcome = watcher.result();
    if (busy)
        busy(false);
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
