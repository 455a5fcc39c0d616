#pragma once
// Scanning one image into a file. The program scans through its helper program `vellumo-scan`
// (ChildProcessScanner), so libsane never runs in the program's own process; tests may install
// another Scanner, or point SANE at its "test" backend with a private SANE_CONFIG_DIR.
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

struct ScannerDevice {
    QString Id; // the name the scanner service knows the device by ("test:0", "genesys:libusb:001:004")
    QString Vendor;
    QString Model;
    QString Type;
    // "Vendor Model (Id)", as a device list shows it.
    QString DisplayName() const;
};

enum class ScanColorMode { Color, Gray };

struct ScanParameters {
    QString DeviceId;
    ScanColorMode Mode = ScanColorMode::Color;
    int Resolution = 150; // dots per inch; the device's nearest allowed value is used
};

enum class ScanStatus {
    Done,          // the image is in the target file; a search: the list is complete
    Cancelled,     // stopped by the user (here or on the device); nothing written
    Failed,        // the device, the file or the helper failed, or time ran out; nothing written
    Unavailable,   // the scanner service could not be started
    HelperMissing, // the helper program could not be started (Detail: its path)
};

struct ScanOutcome {
    ScanStatus Status = ScanStatus::Failed;
    QString Detail; // the service's own words on a failure or a stop, for diagnostics
};

struct DeviceSearch {
    ScanStatus Status = ScanStatus::Failed;
    bool TimedOut = false;        // the search took too long and was ended (Status Failed)
    QList<ScannerDevice> Devices; // what was found, also when the search ended early
    QString Detail;
};

// How far a scan is: 0 to 100, or -1 while its size is unknown. Called on the scanning thread.
using ScanProgress = std::function<void(int percent)>;

class Scanner {
public:
    virtual ~Scanner() = default;

    // The devices present. stop (may be null) ends the search early (Cancelled).
    virtual DeviceSearch ListDevices(const std::atomic_bool *stop) = 0;
    // Scans one image into targetFile as PNG, whatever its extension, carrying the resolution the
    // device scanned at (which may differ from the one asked for); nothing is left there
    // unless the scan is Done. Safe to call from a worker thread; stop (may be null) is polled.
    virtual ScanOutcome Acquire(const ScanParameters &parameters, const QString &targetFile,
                                const std::atomic_bool *stop, const ScanProgress &progress = {}) = 0;

    // The installed scanner (a ChildProcessScanner until another is installed).
    static Scanner &Get();
    // Installs a scanner and returns the previous one.
    static std::unique_ptr<Scanner> Install(std::unique_ptr<Scanner> scanner);
};

} // namespace platform
