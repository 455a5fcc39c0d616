#pragma once
// "Skanowanie dokumentu": scans one image, shows it, lets the user rotate or flip it and hands the
// JPEG back through ResultFile when the user presses "Dołącz do albumu" (modal result OK).
// Created at start with the other forms and reused; its controls keep their state between
// showings. The work is ScanSession's; the form wires its widgets to it.
#include "photos/scan/ScanSession.h"

#include <QDialog>

#include <atomic>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
namespace platform {
class PaintBox;
}

namespace scan {
class ScanDeviceDialog;
}

class TFormSkanuj : public QDialog {
    Q_OBJECT
    scan::ScanSession m_session; // first: ResultFile and ScanTargetFile refer into it

public:
    explicit TFormSkanuj(QWidget *parent = nullptr);
    ~TFormSkanuj() override;

    // The finished JPEG; the caller sets the marker scan::ResultMarker() before each showing.
    QString &ResultFile;
    // Where the scanner writes the raw scan.
    QString &ScanTargetFile;
    scan::ScanSession &Session() { return m_session; }

    // How a scan reaches the scanner; by default the device choice and the installed
    // platform::Scanner.
    scan::AcquireImage Acquire;

    // ---- Controls ----
    QGroupBox *AdvGroupBox1 = nullptr; // " Podgląd "
    platform::PaintBox *PaintBoxGlowneZdjecie = nullptr;
    QPushButton *Button3 = nullptr;              // "Rozpocznij skanowanie"
    QPushButton *ButtonPrzerwij = nullptr;       // "Przerwij": stops a running scan; shown only then
    QGroupBox *AdvGroupBoxObrot = nullptr;       // " Obróć ", hidden until a scan succeeds
    QToolButton *SpeedButton1 = nullptr;         // "W prawo o 90°", Tag 1
    QToolButton *SpeedButton2 = nullptr;         // "W lewo o 90°", Tag 2
    QToolButton *SpeedButton3 = nullptr;         // "Obrót o 180°", Tag 3
    QToolButton *SpeedButton4 = nullptr;         // "Przerzuć w poziomie", Tag 4
    QToolButton *SpeedButton5 = nullptr;         // "Przerzuć w pionie", Tag 5
    QPushButton *SpeedButtonZatwierdz = nullptr; // "Dołącz do albumu", hidden until a scan succeeds
    QPushButton *Button1 = nullptr;              // "Zamknij" (cancel)
    QLabel *Label1 = nullptr;                    // "Status: "
    QLabel *LabelInfo = nullptr;                 // the state of a running scan
    // Captioned by the language table (by object name) but without a use here: the script route and the
    // device search of the original program (never visible).
    QPushButton *ButtonStart = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label2 = nullptr;
    // The device and parameter choice shown before each scan.
    scan::ScanDeviceDialog *DeviceChoice = nullptr;

    bool Scanning() const { return m_scanning; }

public slots:
    void Button3Click();
    // The five rotation buttons; the operation is the button's "Tag".
    void SpeedButton1Click(int tag);
    void SpeedButtonZatwierdzClick();
    void ButtonPrzerwijClick();
    // Esc, "Zamknij" and the close box; refused while a scan runs ("Przerwij" stops it).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showResultControls();
    void setBusy(bool busy);
    void showProgress(int percent);

    std::atomic_bool m_cancel{false};
    bool m_scanning = false;
};
