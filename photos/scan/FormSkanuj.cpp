/*
 * Builds the scan dialog's widgets and layouts in code and connects its buttons to ScanSession
 * through the slot methods below. Acquire gives the scanner acquisition the m_cancel flag and the
 * setBusy and showProgress callbacks. setBusy sets m_scanning, and every handler checks it, so
 * nothing but "Przerwij" acts while a scan runs.
 */
#include "photos/scan/FormSkanuj.h"

#include "photos/FormImageTools.h"
#include "photos/PhotoDrawing.h"
#include "photos/scan/ScanDeviceDialog.h"
#include "photos/scan/ScannerAcquire.h"
#include "platform/FormAccess.h"
#include "platform/PaintBox.h"
#include "platform/ProgramObject.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewMargin = 10;
constexpr TColor kPreviewBackground = 14938354; // red 242, green 240, blue 227

// Names the widget and returns the same typed pointer, so each control is created, named and
// stored in one expression; the language table finds controls by these object names.
template <class W> W *Named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TFormSkanuj::TFormSkanuj(QWidget *parent)
    : QDialog(parent), ResultFile(m_session.ResultFile), ScanTargetFile(m_session.ScanTargetFile) {
    setObjectName(QStringLiteral("FormSkanuj"));
    setWindowTitle(QStringLiteral("Skanowanie dokumentu"));
    resize(640, 560);

    AdvGroupBox1 = Named(new QGroupBox(QString::fromUtf8(" Podgląd "), this), "AdvGroupBox1");
    PaintBoxGlowneZdjecie = Named(new platform::PaintBox(AdvGroupBox1), "PaintBoxGlowneZdjecie");
    PaintBoxGlowneZdjecie->setMinimumSize(300, 300);
    // Each paint draws the current ResultFile through the shared image tools, inset by
    // kPreviewMargin.
    PaintBoxGlowneZdjecie->OnPaint = [this](QPainter &painter, const QRect &client) {
        DrawPreviewCached(platform::ProgramObject<TFormImageTools>::Get(), painter, client.size(),
                          kPreviewMargin, ResultFile, kPreviewBackground, true);
    };
    auto *previewLayout = new QVBoxLayout(AdvGroupBox1);
    previewLayout->addWidget(PaintBoxGlowneZdjecie);

    Button3 = Named(new QPushButton(QStringLiteral("Rozpocznij skanowanie"), this), "Button3");
    ButtonPrzerwij = Named(new QPushButton(QStringLiteral("Przerwij"), this), "ButtonPrzerwij");
    ButtonPrzerwij->setVisible(false);
    Label1 = Named(new QLabel(QStringLiteral("Status: "), this), "Label1");
    LabelInfo = Named(new QLabel(this), "LabelInfo");
    Label1->setVisible(false);
    LabelInfo->setVisible(false);
    // These three are created hidden and never added to any layout.
    ButtonStart = Named(new QPushButton(QStringLiteral("Rozpocznij skanowanie"), this), "ButtonStart");
    Button2 = Named(new QPushButton(QString::fromUtf8("Szukaj urządzeń"), this), "Button2");
    Label2 = Named(new QLabel(QStringLiteral("..."), this), "Label2");
    ButtonStart->setVisible(false);
    Button2->setVisible(false);
    Label2->setVisible(false);

    AdvGroupBoxObrot = Named(new QGroupBox(QString::fromUtf8(" Obróć "), this), "AdvGroupBoxObrot");
    auto *rotateLayout = new QVBoxLayout(AdvGroupBoxObrot);
    // Each button stores its tag in the "Tag" property and calls the one shared handler with it,
    // so tags 1 to 5 select the operation.
    auto rotateButton = [this, rotateLayout](const char *name, const char *caption, int tag) {
        auto *b = Named(new QToolButton(AdvGroupBoxObrot), name);
        b->setText(QString::fromUtf8(caption));
        b->setProperty("Tag", tag);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        rotateLayout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, tag] { SpeedButton1Click(tag); });
        return b;
    };
    SpeedButton1 = rotateButton("SpeedButton1", "W prawo o 90°", 1);
    SpeedButton2 = rotateButton("SpeedButton2", "W lewo o 90°", 2);
    SpeedButton3 = rotateButton("SpeedButton3", "Obrót o 180°", 3);
    SpeedButton4 = rotateButton("SpeedButton4", "Przerzuć w poziomie", 4);
    SpeedButton5 = rotateButton("SpeedButton5", "Przerzuć w pionie", 5);
    rotateLayout->addStretch();
    // The rotation group stays hidden until showResultControls runs after a successful scan.
    AdvGroupBoxObrot->setVisible(false);

    SpeedButtonZatwierdz =
        Named(new QPushButton(QString::fromUtf8("Dołącz do albumu"), this), "SpeedButtonZatwierdz");
    SpeedButtonZatwierdz->setVisible(false);
    Button1 = Named(new QPushButton(QStringLiteral("Zamknij"), this), "Button1");

    auto *side = new QVBoxLayout;
    side->addWidget(Button3);
    side->addWidget(ButtonPrzerwij);
    side->addWidget(LabelInfo);
    side->addWidget(AdvGroupBoxObrot);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(AdvGroupBox1, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addStretch();
    bottom->addWidget(SpeedButtonZatwierdz);
    bottom->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    DeviceChoice = new scan::ScanDeviceDialog(this);
    // The default route hands the device dialog, the cancel flag and the busy and progress
    // callbacks to AcquireFromScanner; Acquire is a public member, so another route can replace
    // it.
    Acquire = [this](const QString &target) {
        return scan::AcquireFromScanner(
            *DeviceChoice, target, m_cancel, [this](bool busy) { setBusy(busy); },
            [this](int percent) { showProgress(percent); });
    };

    platform::PrepareDialog(this, Button3);
    connect(Button3, &QPushButton::clicked, this, &TFormSkanuj::Button3Click);
    connect(ButtonPrzerwij, &QPushButton::clicked, this, &TFormSkanuj::ButtonPrzerwijClick);
    connect(SpeedButtonZatwierdz, &QPushButton::clicked, this, &TFormSkanuj::SpeedButtonZatwierdzClick);
    // "Zamknij" goes through reject, so it too is refused while a scan runs.
    connect(Button1, &QPushButton::clicked, this, &TFormSkanuj::reject);
}

TFormSkanuj::~TFormSkanuj() = default;

void TFormSkanuj::Button3Click() {
    if (m_scanning)
        return;
    // The result controls appear only when StartScan reports success; the preview is repainted in
    // either case.
    if (m_session.StartScan(Acquire))
        showResultControls();
    PaintBoxGlowneZdjecie->update();
}

void TFormSkanuj::SpeedButton1Click(int tag) {
    if (m_scanning)
        return;
    // The preview is repainted only when RotateResult reports that it changed the image.
    if (m_session.RotateResult(tag))
        PaintBoxGlowneZdjecie->update();
}

void TFormSkanuj::SpeedButtonZatwierdzClick() {
    if (m_scanning)
        return;
    // When CanAccept is false, the dialog closes as Rejected rather than Accepted.
    done(m_session.CanAccept() ? QDialog::Accepted : QDialog::Rejected);
}

void TFormSkanuj::ButtonPrzerwijClick() {
    // This only sets the flag that Acquire passes to AcquireFromScanner.
    m_cancel = true;
}

void TFormSkanuj::reject() {
    // While a scan runs the dialog stays: Esc and the close box do nothing, "Przerwij" stops it.
    if (m_scanning)
        return;
    QDialog::reject();
}

void TFormSkanuj::closeEvent(QCloseEvent *event) {
    if (m_scanning) {
        // Ignoring the event keeps the window open while a scan runs.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormSkanuj::showResultControls() {
    AdvGroupBoxObrot->setVisible(true);
    SpeedButtonZatwierdz->setVisible(true);
}

void TFormSkanuj::showProgress(int percent) {
    // Negative percentages and progress arriving after the scan has ended are ignored; 42 shows
    // "Skanowanie… 42%".
    if (m_scanning && percent >= 0)
        LabelInfo->setText(QString::fromUtf8("Skanowanie… %1%").arg(percent));
}

void TFormSkanuj::setBusy(bool busy) {
    // While busy, every button except "Przerwij" is disabled; when busy ends, LabelInfo is hidden
    // but keeps its last text.
    m_scanning = busy;
    Button3->setEnabled(!busy);
    AdvGroupBoxObrot->setEnabled(!busy);
    SpeedButtonZatwierdz->setEnabled(!busy);
    Button1->setEnabled(!busy);
    ButtonPrzerwij->setVisible(busy);
    ButtonPrzerwij->setEnabled(busy);
    LabelInfo->setVisible(busy);
    if (busy)
        LabelInfo->setText(QString::fromUtf8("Skanowanie…"));
}
