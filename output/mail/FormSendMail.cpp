/*
 * Runs a modal dialog for writing and sending an e-mail with attachments. Send checks both
 * recipient fields, then hands the raw field texts and attachments to a MailSending object, and
 * that object's signals drive the progress bar and the final message. While sending is under way,
 * the Close, Settings and Send buttons, Esc and closing the window all do nothing. SendAlbumByMail
 * sets the album as the only attachment before PrepareMail, which counts the attachments for its
 * label.
 */
#include "output/mail/FormSendMail.h"

#include "lang/Lang_admin.h"
#include "output/mail/AddressField.h"
#include "output/mail/MailSending.h"
#include "platform/EditLabel.h"
#include "platform/Exception.h"
#include "platform/FormAccess.h"
#include "platform/MemoEdit.h"
#include "platform/ProgramGlobals.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/settings/SettingsLogic.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Returns the widget unchanged, so creating, naming and assigning fit in one statement.
template <class W> W *named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Does nothing when no settings form is installed; otherwise it opens that form modally on its
// e-mail page.
void openSettingsOnMailPage() {
    using SettingsForm = platform::ProgramObject<TFormUstawieniaProgramu>;
    if (!SettingsForm::IsInstalled())
        return;
    TFormUstawieniaProgramu &settings = SettingsForm::Get();
    settings.SetSettingsPage(settings::PageEmail);
    platform::Ui::Get().ShowModal(&settings);
}

} // namespace

TFormSendMail::TFormSendMail(QWidget *parent)
    : QDialog(parent), m_sending(std::make_unique<mail::MailSending>()) {
    setObjectName("FormSendMail");
    // The form's captions are its own, not taken from the language table.
    setWindowTitle(QStringLiteral("Wyślij wiadomość"));

    LabelZalaczniki = named(new QLabel(this), "LabelZalaczniki");
    AdvEditSendto = named(new QLineEdit(this), "AdvEditSendto");
    AdvEditKopia = named(new QLineEdit(this), "AdvEditKopia");
    AdvEditTemat = named(new QLineEdit(this), "AdvEditTemat");
    MemoBody = named(new platform::MemoEdit(this), "MemoBody");
    MemoBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoBody->setAccessibleName(QString::fromUtf8("Treść wiadomości"));
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    Button2 = named(new QPushButton(QStringLiteral("Wyślij"), this), "Button2");
    Button1 = named(new QPushButton(QStringLiteral("Zamknij"), this), "Button1");
    Button4 = named(new QPushButton(QStringLiteral("Ustawienia poczty e-mail ..."), this), "Button4");
    Button5 = named(new QPushButton(QStringLiteral("Stop"), this), "Button5");
    Button5->hide();

    // Each row puts the label made by MakeEditLabel in column 0 and the control in column 1.
    auto *fields = new QGridLayout;
    auto addRow = [&](int row, QWidget *control, const QString &caption) {
        fields->addWidget(platform::MakeEditLabel(control, caption, this), row, 0);
        fields->addWidget(control, row, 1);
    };
    addRow(0, AdvEditSendto, mail::SendToCaption());
    addRow(1, AdvEditKopia, mail::CopyToCaption());
    addRow(2, AdvEditTemat, QStringLiteral("Tytuł wiadomości"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button4);
    buttons->addStretch(1);
    buttons->addWidget(Button5);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(MemoBody, 1);
    layout->addWidget(LabelZalaczniki);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    resize(520, 420);
    // Tab follows the layout: the settings button stands left of "Wyślij" and "Zamknij".
    setTabOrder(MemoBody, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button2);
    setTabOrder(Button2, Button1);
    platform::PrepareDialog(this, Button2);

    connect(Button2, &QPushButton::clicked, this, &TFormSendMail::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFormSendMail::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TFormSendMail::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFormSendMail::Button5Click);

    connect(m_sending.get(), &mail::MailSending::Progress, this, &TFormSendMail::onProgress);
    connect(m_sending.get(), &mail::MailSending::AwaitingAnswer, this, &TFormSendMail::onAwaitingAnswer);
    connect(m_sending.get(), &mail::MailSending::Finished, this, &TFormSendMail::onFinished);

    // These are the defaults. Button4Click calls OpenMailSettings only when it is set, and
    // Button2Click falls back to FromProgramSettings when AccountSource is empty.
    OpenMailSettings = openSettingsOnMailPage;
    AccountSource = mail::MailAccount::FromProgramSettings;
}

// The sending goes first, while the form it reports to is still whole.
TFormSendMail::~TFormSendMail() {
    m_sending.reset();
}

// Every button handler, reject and closeEvent test this before acting.
bool TFormSendMail::Connected() const {
    return m_sending && m_sending->Running();
}

// Send-to and the body are cleared, and Copy-to is set from the program's default. The subject and
// body come from the templates with the album name filled in. The label counts Attachments, so
// they must be set before this is called.
void TFormSendMail::PrepareMail(const QString &albumName) {
    AdvEditSendto->clear();
    MemoBody->clear();
    AdvEditKopia->setText(G().SMTPKopiaDo);
    LabelZalaczniki->setText(Translate("KOM", "Załączniki") + " (" + QString::number(Attachments.size()) +
                             ") ");
    MemoBody->setPlainText(mail::ApplyNameTemplate(G().MailTresc, albumName));
    AdvEditTemat->setText(mail::ApplyNameTemplate(G().MailTemat, albumName));
}

// Recipients are checked before the bar appears. The range 0..0 makes the bar a busy indicator
// until the first onProgress sets a maximum.
void TFormSendMail::Button2Click() {
    if (Connected())
        return;
    if (!recipientsAccepted())
        return;
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->show();

    mail::MailRequest request;
    request.SendTo = AdvEditSendto->text();
    request.CopyTo = AdvEditKopia->text();
    request.Subject = AdvEditTemat->text();
    request.Body = MemoBody->toPlainText();
    request.Attachments = Attachments;
    try {
        m_sending->Start(request, AccountSource ? AccountSource() : mail::MailAccount::FromProgramSettings());
    } catch (const platform::Exception &e) {
        // The bar stays visible until the next successful send.
        platform::Ui::Get().Error(e.Message());
    }
}

// An empty failure text means the message was sent.
void TFormSendMail::onFinished(const QString &failure) {
    ProgressBar1->setTextVisible(false);
    if (!failure.isEmpty()) {
        // The bar stays visible until the next successful send.
        platform::Ui::Get().Error(failure);
        return;
    }
    ProgressBar1->hide();
    platform::Ui::Get().Message(Translate("KOM", "Wiadomość została wysłana pomyślnie!"), QString());
}

// Send-to is checked first and must give at least one address; Copy-to may be empty. On an error,
// focus moves to the field only if it can take it.
bool TFormSendMail::recipientsAccepted() {
    const auto refuse = [](const QString &message, QLineEdit *field) {
        platform::Ui::Get().Message(message, QString());
        if (field->isVisible() && field->isEnabled())
            field->setFocus();
        return false;
    };
    const std::pair<QLineEdit *, QString> fields[] = {{AdvEditSendto, mail::SendToCaption()},
                                                      {AdvEditKopia, mail::CopyToCaption()}};
    for (const auto &[field, caption] : fields) {
        try {
            if (mail::ParseAddressField(field->text(), caption).isEmpty() && field == AdvEditSendto)
                return refuse(Translate("KOM", "Wypełnij pole: [Wyślij do]"), field);
        } catch (const platform::Exception &e) {
            return refuse(e.Message(), field);
        }
    }
    return true;
}

void TFormSendMail::onProgress(qint64 done, qint64 total) {
    // The maximum is set once, in kB, from the first call while the bar is still busy. A total of
    // 5,000,000 bytes gives 4882, and 2,048,000 bytes done gives 2000. A total under 1024 bytes
    // leaves the maximum at 0, so the bar stays busy.
    if (ProgressBar1->maximum() == 0)
        ProgressBar1->setMaximum(static_cast<int>(std::min<qint64>(total / 1024, INT32_MAX)));
    ProgressBar1->setValue(static_cast<int>(std::min<qint64>(done / 1024, ProgressBar1->maximum())));
}

// A server may check a large message for a long while before it answers: the full bar says so.
void TFormSendMail::onAwaitingAnswer() {
    // The format text shows only while the text is visible; onFinished hides it again.
    ProgressBar1->setMaximum(std::max(ProgressBar1->maximum(), 1)); // a message under 1 kB too
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->setFormat(QString::fromUtf8("Serwer sprawdza wiadomość…"));
    ProgressBar1->setTextVisible(true);
}

void TFormSendMail::Button1Click() {
    if (!Connected())
        close();
}

void TFormSendMail::Button4Click() {
    if (!Connected() && OpenMailSettings)
        OpenMailSettings();
}

void TFormSendMail::Button5Click() {}

// Esc is ignored while sending; closeEvent does the same for closing the window.
void TFormSendMail::reject() {
    if (Connected())
        return;
    QDialog::reject();
}

void TFormSendMail::closeEvent(QCloseEvent *event) {
    if (Connected()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The previous attachments are replaced by the album file, and the form stays open until the user
// closes it.
void SendAlbumByMail(TFormSendMail &form, const QString &albumFile, const QString &openAlbumName) {
    form.Attachments.clear();
    form.Attachments.push_back(albumFile);
    form.PrepareMail(openAlbumName);
    platform::Ui::Get().ShowModal(&form);
}
