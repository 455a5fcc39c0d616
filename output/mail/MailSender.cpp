#include "output/mail/MailSender.h"

#include "output/mail/AddressField.h"
#include "platform/Exception.h"
#include "platform/ProgramGlobals.h"

namespace mail {

MailAccount MailAccount::FromProgramSettings() {
    const ProgramGlobals &g = G();
    MailAccount a;
    a.Server = g.SMTPSerwer;
    a.Port = g.SMTPPort;
    a.User = g.SMTPUser;
    a.Password = g.SMTPPass;
    a.UseTls = g.gSMTPSSL;
    a.SenderName = g.SMTPOd;
    a.SenderEmail = g.SMTPEmail;
    return a;
}

MailContent ContentFor(const MailRequest &request, const MailAccount &account) {
    MailContent c;
    c.From = {account.SenderName, account.SenderEmail};
    c.To = request.SendTo;
    c.Cc = request.CopyTo;
    c.Subject = request.Subject;
    c.Body = request.Body;
    c.Attachments = request.Attachments;
    return c;
}

QList<QByteArray> EnvelopeRecipients(const MailRequest &request) {
    QList<QByteArray> recipients;
    for (const auto &[text, caption] :
         {std::pair{&request.SendTo, SendToCaption()}, std::pair{&request.CopyTo, CopyToCaption()}})
        for (const MailAddress &a : ParseAddressField(*text, caption)) {
            const QByteArray bare = a.Address.toLatin1();
            if (!recipients.contains(bare))
                recipients << bare;
        }
    return recipients;
}

void SendMail(const MailRequest &request, const MailAccount &account,
              const platform::mail::SmtpProgress &progress, const platform::mail::SmtpPump &pump) {
    MailMessageStream message(ContentFor(request, account));

    platform::mail::SmtpEnvelope envelope;
    envelope.From = BareAddress(account.SenderEmail);
    envelope.Recipients = EnvelopeRecipients(request);

    platform::mail::SmtpSettings smtp;
    smtp.Host = account.Server;
    smtp.Port = account.Port;
    smtp.User = account.User;
    smtp.Password = account.Password;
    smtp.UseTls = account.UseTls;
    smtp.CaFile = account.CaFile;
    platform::mail::SmtpTransport::Send(smtp, envelope, message, progress, pump);
}

} // namespace mail
