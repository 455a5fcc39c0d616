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
    platform::mail::SmtpWaits Waits; // how long to wait for the server

    // SMTPSerwer, SMTPPort, SMTPUser, SMTPPass, gSMTPSSL, SMTPOd, SMTPEmail.
    static MailAccount FromProgramSettings();
};

struct MailRequest {
    QString SendTo; // the whole text of "Wyślij do": addresses separated by commas or semicolons
    QString CopyTo; // the whole text of "Kopia do", likewise; empty adds no copy
    QString Subject;
    QString Body;
    QStringList Attachments;
};

// Builds the message and sends it to every address of both fields, each attachment read from its
// file as it goes out. Throws platform::Exception when the account's server or sender, or an
// address, is not usable, or an attachment cannot be opened (all before connecting), or when
// connecting, TLS, logging in or sending fails (the connection is closed first); for a failure
// of the server or the connection the message says in Polish what failed, with the server's own
// reply, never the password. When the connection fails after the whole message went out, the
// message says the server may have taken it, not that it was not sent.
void SendMail(const MailRequest &request, const MailAccount &account,
              const platform::mail::SmtpProgress &progress = {}, const platform::mail::SmtpPump &pump = {});

// The bare address of every recipient of both fields, once each, in order: one RCPT each.
// Throws platform::Exception for an address that is not usable.
QList<QByteArray> EnvelopeRecipients(const MailRequest &request);

// The message SendMail would send (without the transport), for the same inputs.
MailContent ContentFor(const MailRequest &request, const MailAccount &account);

} // namespace mail
