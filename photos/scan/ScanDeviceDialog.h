#pragma once
// The choice before a scan: which scanner, colour or grey, and the resolution.
#include "platform/scanner/Scanner.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QPushButton;

namespace scan {

class ScanDeviceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScanDeviceDialog(QWidget *parent = nullptr);

    // Fills the device list; the device chosen last time stays chosen when it is still there.
    void SetDevices(const QList<platform::ScannerDevice> &devices);
    platform::ScanParameters Parameters() const;
    // Chooses a device by its id and a resolution (added to the list when missing).
    void Choose(const QString &deviceId, int resolution, platform::ScanColorMode mode);

    QComboBox *ComboDevice = nullptr;
    QComboBox *ComboMode = nullptr;
    QComboBox *ComboResolution = nullptr;
    QPushButton *ButtonScan = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    QList<platform::ScannerDevice> m_devices;
};

} // namespace scan
