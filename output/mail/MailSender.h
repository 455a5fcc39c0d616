#pragma once
// What "Wyślij" does without a window: the message built from the form's texts, sent with the
// program's mail account. The form only shows progress and the outcome.
#include "output/mail/MailMessage.h"
#include "platform/mail/SmtpTransport.h"

#include <QString>
#include <QStringList>

namespace mail {

struct MailAccount {
    QString Server;
    int Port = 0;
    QString User;
    QString Password; // handed to the transport only; never shown, logged or put in a message
    bool UseTls = false;
    QString SenderName;
    QString SenderEmail;
    QString CaFile; // extra trusted certificates; empty: the system store

    // SMTPSerwer, SMTPPort, SMTPUser, SMTPPass, gSMTPSSL, SMTPOd, SMTPEmail.
    static MailAccount FromProgramSettings();
};

struct MailRequest {
    QString SendTo; // the whole text of "Wyślij do"
    QString CopyTo; // the whole text of "Kopia do"; empty adds no copy
    QString Subject;
    QString Body;
    QStringList Attachments;
};

// Builds the message and sends it; throws platform::Exception when building, connecting, TLS,
// logging in or sending fails (the connection is closed first).
void SendMail(const MailRequest &request, const MailAccount &account,
              const platform::mail::SmtpProgress &progress = {}, const platform::mail::SmtpPump &pump = {});

// The message SendMail would send (without the transport), for the same inputs.
MailContent ContentFor(const MailRequest &request, const MailAccount &account);

} // namespace mail
