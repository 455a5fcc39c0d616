#pragma once
// Scanning one image into a file. The program scans through SANE (SaneScanner); tests may install
// another Scanner, or point SANE at its "test" backend with a private SANE_CONFIG_DIR.
#include <QList>
#include <QString>

#include <atomic>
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
    Done,        // the image is in the target file
    Cancelled,   // stopped by the user (here or on the device); nothing written
    Failed,      // the device or the file failed; nothing written
    Unavailable, // the scanner service could not be started
};

struct ScanOutcome {
    ScanStatus Status = ScanStatus::Failed;
    QString Detail; // the service's own words on a failure, for diagnostics
};

class Scanner {
public:
    virtual ~Scanner() = default;

    // The devices present. Unavailable (false) when the scanner service cannot start.
    virtual bool ListDevices(QList<ScannerDevice> &devices, QString *error = nullptr) = 0;
    // Scans one image into targetFile as PNG, whatever its extension, through a temporary file and
    // a rename. Safe to call from a worker thread; cancel (may be null) is polled between reads.
    virtual ScanOutcome Acquire(const ScanParameters &parameters, const QString &targetFile,
                                const std::atomic_bool *cancel) = 0;

    // The installed scanner (a SaneScanner until another is installed).
    static Scanner &Get();
    // Installs a scanner and returns the previous one.
    static std::unique_ptr<Scanner> Install(std::unique_ptr<Scanner> scanner);
};

// SANE through libsane. Every call opens its own SANE session (sane_init ... sane_exit), so a
// scanner plugged in meanwhile is found at the next call (configuration files are re-read too,
// though libsane keeps the configuration folder it found first); sessions never overlap.
class SaneScanner : public Scanner {
public:
    bool ListDevices(QList<ScannerDevice> &devices, QString *error = nullptr) override;
    ScanOutcome Acquire(const ScanParameters &parameters, const QString &targetFile,
                        const std::atomic_bool *cancel) override;
};

} // namespace platform
