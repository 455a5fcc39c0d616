/*
 * Builds the modal choice made before a scan: combo boxes for device, colour mode and resolution,
 * plus Scan and Cancel buttons wired to accept and reject. Each combo item carries its value as
 * item data: the device id, the mode as an int, or the dpi. SetDevices refills the device list
 * from a search, and Choose presets all three combos. Parameters reads the current item data back.
 * SetDevices disables Scan when it is given no devices.
 */
#include "photos/scan/ScanDeviceDialog.h"

#include "platform/FormAccess.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace scan {

ScanDeviceDialog::ScanDeviceDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ScanDeviceDialog"));
    setWindowTitle(QString::fromUtf8("Wybór skanera"));
    ComboDevice = new QComboBox(this);
    ComboDevice->setObjectName(QStringLiteral("ComboDevice"));
    // Keeps the device box wide enough for about 30 characters, so long device names stay
    // readable.
    ComboDevice->setMinimumContentsLength(30);
    ComboMode = new QComboBox(this);
    ComboMode->setObjectName(QStringLiteral("ComboMode"));
    // The mode is stored as an int. Parameters casts it back to the enum, and Choose looks it up
    // with findData(int(mode)).
    ComboMode->addItem(QStringLiteral("Kolor"), int(platform::ScanColorMode::Color));
    ComboMode->addItem(QString::fromUtf8("Odcienie szarości"), int(platform::ScanColorMode::Gray));
    ComboResolution = new QComboBox(this);
    ComboResolution->setObjectName(QStringLiteral("ComboResolution"));
    for (int dpi : {75, 100, 150, 200, 300, 600})
        ComboResolution->addItem(QString::number(dpi), dpi);
    // The data values are the dpi numbers themselves, so 300 is found at index 4 and preselected.
    ComboResolution->setCurrentIndex(ComboResolution->findData(300));

    auto *form = new QFormLayout;
    form->addRow(QString::fromUtf8("Urządzenie"), ComboDevice);
    form->addRow(QStringLiteral("Tryb"), ComboMode);
    form->addRow(QString::fromUtf8("Rozdzielczość [dpi]"), ComboResolution);
    ButtonScan = new QPushButton(QStringLiteral("Skanuj"), this);
    ButtonScan->setObjectName(QStringLiteral("ButtonScan"));
    // Makes Enter press Scan.
    ButtonScan->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonScan);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    platform::PrepareDialog(this, ButtonScan);
    connect(ButtonScan, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ScanDeviceDialog::SetDevices(const QList<platform::ScannerDevice> &devices) {
    // Read before clear(), which empties the list and with it the current item's data.
    const QString previous = ComboDevice->currentData().toString();
    m_devices = devices;
    ComboDevice->clear();
    for (const platform::ScannerDevice &d : devices)
        ComboDevice->addItem(d.DisplayName(), d.Id);
    // When the old id is no longer listed, the first device is chosen instead. With an empty list
    // there is nothing to choose, and Scan is disabled below.
    const int again = ComboDevice->findData(previous);
    ComboDevice->setCurrentIndex(again >= 0 ? again : 0);
    ButtonScan->setEnabled(!devices.isEmpty());
}

platform::ScanParameters ScanDeviceDialog::Parameters() const {
    platform::ScanParameters p;
    // With no current item the data is invalid, and toString() gives an empty id.
    p.DeviceId = ComboDevice->currentData().toString();
    p.Mode = platform::ScanColorMode(ComboMode->currentData().toInt());
    p.Resolution = ComboResolution->currentData().toInt();
    return p;
}

void ScanDeviceDialog::Choose(const QString &deviceId, int resolution, platform::ScanColorMode mode) {
    // An id that is not listed leaves the current device as it was.
    const int device = ComboDevice->findData(deviceId);
    if (device >= 0)
        ComboDevice->setCurrentIndex(device);
    // A resolution that is not listed, such as 1200, is appended after 600, so the list is then no
    // longer only the preset values.
    if (ComboResolution->findData(resolution) < 0)
        ComboResolution->addItem(QString::number(resolution), resolution);
    ComboResolution->setCurrentIndex(ComboResolution->findData(resolution));
    ComboMode->setCurrentIndex(ComboMode->findData(int(mode)));
}

} // namespace scan
