#pragma once
// The e-mail form: the caller fills Attachments, calls PrepareMail with the open album's name
// and shows the form; "Wyślij" sends one message on a thread of its own (mail::MailSending).
// While it is being sent the window keeps serving events but refuses to close, and its buttons
// do nothing.
#include "output/mail/MailSender.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace mail {
class MailSending;
}

class TFormSendMail : public QDialog {
    Q_OBJECT
public:
    explicit TFormSendMail(QWidget *parent = nullptr);
    // A message still being sent is stopped, its outcome not shown.
    ~TFormSendMail() override;

    // Files to attach; the caller clears and fills it before each showing.
    QStringList Attachments;

    // Empties recipient and body, puts in the copy address and the attachment count, and fills
    // subject and body from the mail templates with "{name}" replaced by albumName.
    void PrepareMail(const QString &albumName);

    // True while a message is being sent: from "Wyślij" until its outcome is shown.
    bool Connected() const;

    // "Ustawienia poczty e-mail ...": the settings dialog on its e-mail page (replaceable).
    std::function<void()> OpenMailSettings;
    // The account of the next send (default: the program-wide mail settings).
    std::function<mail::MailAccount()> AccountSource;

    // Handlers of the buttons.
    void Button2Click(); // "Wyślij"
    void Button1Click(); // "Zamknij"
    void Button4Click(); // "Ustawienia poczty e-mail ..."
    void Button5Click(); // "Stop" (hidden)

    QLabel *LabelZalaczniki = nullptr;
    QLineEdit *AdvEditTemat = nullptr;
    QPlainTextEdit *MemoBody = nullptr;
    QLineEdit *AdvEditSendto = nullptr;
    QLineEdit *AdvEditKopia = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Both recipient fields hold usable addresses, "Wyślij do" at least one; otherwise the user
    // is told which entry is wrong and the field gets the focus.
    bool recipientsAccepted();
    void onProgress(qint64 done, qint64 total);
    void onAwaitingAnswer();
    void onFinished(const QString &failure);
    std::unique_ptr<mail::MailSending> m_sending;
};

// The album tree's send command: the file as the only attachment, the form prepared for the
// open album's name and shown modally.
void SendAlbumByMail(TFormSendMail &form, const QString &albumFile, const QString &openAlbumName);
