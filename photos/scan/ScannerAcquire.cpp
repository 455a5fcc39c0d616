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
// window keeps painting and its stop button can be pressed. The scanner ends every call within
// its time limits, so the worker never outlives the dialog's patience.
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

} // namespace

AcquireResult AcquireFromScanner(ScanDeviceDialog &choice, const QString &targetFile,
                                 std::atomic_bool &cancel, const std::function<void(bool)> &busy,
                                 const std::function<void(int)> &progress) {
    auto setBusy = [&busy](bool on) {
        if (busy)
            busy(on);
    };
    cancel = false;
    setBusy(true);
    const platform::DeviceSearch search =
        RunWhileHandlingEvents([&cancel] { return platform::Scanner::Get().ListDevices(&cancel); });
    setBusy(false);
    // A search cut short, by "Przerwij" or by its time limit, offers what it found.
    if (search.Devices.isEmpty()) {
        if (cancel || search.Status == platform::ScanStatus::Cancelled)
            return AcquireResult::Cancelled;
        if (search.Status == platform::ScanStatus::Unavailable)
            return AcquireResult::NoService;
        if (search.Status == platform::ScanStatus::HelperMissing)
            return AcquireResult::NoHelper;
        if (search.TimedOut)
            return AcquireResult::SearchTimedOut;
        if (search.Status == platform::ScanStatus::Done)
            return AcquireResult::NoDevice;
        return AcquireResult::Failed;
    }
    choice.SetDevices(search.Devices);
    if (platform::Ui::Get().ShowModal(&choice) != QDialog::Accepted)
        return AcquireResult::Cancelled;
    const platform::ScanParameters parameters = choice.Parameters();

    cancel = false;
    setBusy(true);
    // Reported on the worker, shown on this thread.
    auto report = [&choice, progress](int percent) {
        if (progress)
            QMetaObject::invokeMethod(
                &choice, [progress, percent] { progress(percent); }, Qt::QueuedConnection);
    };
    const platform::ScanOutcome outcome = RunWhileHandlingEvents([parameters, targetFile, &cancel, report] {
        return platform::Scanner::Get().Acquire(parameters, targetFile, &cancel, report);
    });
    setBusy(false);
    switch (outcome.Status) {
    case platform::ScanStatus::Done:
        return AcquireResult::Done;
    case platform::ScanStatus::Cancelled:
        return AcquireResult::Cancelled;
    case platform::ScanStatus::Unavailable:
        return AcquireResult::NoService;
    case platform::ScanStatus::HelperMissing:
        return AcquireResult::NoHelper;
    case platform::ScanStatus::Failed:
        break;
    }
    return AcquireResult::Failed;
}

} // namespace scan
