#pragma once
// The scan dialog's state and commands without widgets: scanning into the temporary folder,
// turning the scan into a JPEG, rotating it, and whether "Dołącz do albumu" may end the dialog.
#include <QString>

#include <functional>

namespace scan {

// What the main window puts into ResultFile before each showing; never an existing file.
QString ResultMarker();

// The outcome of letting the user scan one image into a file.
enum class AcquireResult {
    Done,           // the file holds the scan (any picture format)
    Cancelled,      // the user stopped: no message
    Failed,         // device error, nothing written
    NoService,      // the scanner service (SANE) cannot be started
    NoHelper,       // the scanner helper program cannot be started
    NoDevice,       // the device search found no scanner
    SearchTimedOut, // the device search took too long and found nothing
};
using AcquireImage = std::function<AcquireResult(const QString &targetFile)>;

class ScanSession {
public:
    QString ResultFile;     // the finished JPEG (or the marker)
    QString ScanTargetFile; // where the scanner writes the raw scan
    // The rotation group and "Dołącz do albumu" are shown (from the first successful scan on).
    bool ResultControlsShown = false;

    // "Rozpocznij skanowanie": scans into a new file of the temporary folder, saves it again as
    // a JPEG under another new name and deletes the raw scan once the JPEG reads back. Reports
    // failures through the platform's message box. True when ResultFile is a new scan.
    bool StartScan(const AcquireImage &acquire);
    // One of the rotation buttons (1 right 90°, 2 left 90°, 3 180°, 4 mirror left-right,
    // 5 mirror top-bottom): the result goes to a new JPEG, which replaces ResultFile; the old
    // JPEG is deleted. False (and nothing changed) when ResultFile cannot be rotated.
    bool RotateResult(int operation);
    // "Dołącz do albumu" ends the dialog with OK only for an existing ResultFile.
    bool CanAccept() const;

    // The folder scans go to: TempFolder (made when missing), else AppDocumentsFolder.
    static QString ScanFolder();
    // ScanFolder() + a new GUID + suffix.
    static QString NewScanPath(const QString &suffix);
};

} // namespace scan
