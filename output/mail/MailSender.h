#pragma once
// What "Wyślij" does without a window: the message built from the form's texts, sent with the
// program's mail account. The form only shows progress and the outcome.
#include "output/mail/MailMessage.h"
#include "platform/mail/SmtpTransport.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace mail {

struct MailAccount {
    QString Server;
    int Port = 0;
    QString User;
    QString Password; // handed to the transport only; never shown, logged or put in a message
    bool UseTls = false;
    QString SenderName;
    QString SenderEmail;
    QString CaFile;                  // extra trusted certificates; empty: the system store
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

// A message ready to go: everything read from the settings, the fields and the files' names, on
// the thread of the window; the thread that sends it touches nothing else.
struct OutgoingMail {
    MailAccount Account;
    platform::mail::SmtpSettings Smtp;
    platform::mail::SmtpEnvelope Envelope;
    std::unique_ptr<MailMessageStream> Message; // its files open, read as the message goes out
};

// Checks the account's server and sender and every address, opens the attachments and builds
// the message; nothing is sent. Throws platform::Exception, in Polish, for what is not usable.
OutgoingMail PrepareOutgoing(const MailRequest &request, const MailAccount &account);

// Connects, sends the message to every address of both fields and disconnects; any thread, one
// at a time per message. Throws what platform::mail::SmtpTransport::Send throws.
void Transmit(OutgoingMail &mail, const platform::mail::SmtpProgress &progress = {},
              const platform::mail::SmtpStop &stop = {});

// What the user is told of a failure Transmit threw: for the server or the connection, in Polish,
// what failed, with the server's own reply, never the password; when the connection failed after
// the whole message went out, that the server may have taken it, not that it was not sent.
QString FailureText(const std::exception_ptr &failure, const OutgoingMail &mail);

// PrepareOutgoing and Transmit on the calling thread. Throws platform::Exception with the text of
// PrepareOutgoing or FailureText.
void SendMail(const MailRequest &request, const MailAccount &account,
              const platform::mail::SmtpProgress &progress = {});

// The bare address of every recipient of both fields, once each, in order: one RCPT each.
// Throws platform::Exception for an address that is not usable.
QList<QByteArray> EnvelopeRecipients(const MailRequest &request);

// The message SendMail would send (without the transport), for the same inputs.
MailContent ContentFor(const MailRequest &request, const MailAccount &account);

} // namespace mail
