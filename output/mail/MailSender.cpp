/*
 * Turns a send request and an account into an SMTP transfer, and turns any failure into a Polish
 * message for the user. PrepareOutgoing checks the account's server and sender, builds the
 * MailMessageStream and makes a list of envelope recipients without repeats; Transmit hands these
 * to SmtpTransport. FailureText maps the exception it is given: an SmtpError goes through
 * describe, and other exceptions give their own text. describe joins lines from whatFailed, why,
 * the server's reply or detail, and hint, and ends with a line that says whether the message may
 * have been delivered anyway. SendMail does all of this in one call and rethrows a transfer
 * failure as platform::Exception with that text.
 */
#include "output/mail/MailSender.h"

#include "output/mail/AddressField.h"
#include "platform/Exception.h"
#include "platform/ProgramGlobals.h"

#include <QLocale>
#include <QRegularExpression>

#include <chrono>

namespace mail {

namespace {

using platform::mail::CertificateFault;
using platform::mail::SmtpCause;
using platform::mail::SmtpError;
using platform::mail::SmtpStep;

// The closing line when the message was surely not taken.
const QString kNotSent = QStringLiteral("Wiadomość nie została wysłana.");
// The closing line when maybeTaken holds.
const QString kMaybeSent = QStringLiteral(
    "Serwer mógł mimo to przyjąć wiadomość i dostarczyć ją odbiorcom. Zanim wyślesz ją ponownie, sprawdź "
    "(na przykład u odbiorców), czy dotarła, aby nikt nie dostał jej dwa razy.");

// Example: server " smtp " and port 587 give „smtp” (port 587); a port of 0 or less is left out.
QString serverText(const MailAccount &a) {
    const QString host = QStringLiteral("„%1”").arg(a.Server.trimmed());
    return a.Port > 0 ? host + QStringLiteral(" (port %1)").arg(a.Port) : host;
}

// After the whole message went out, only the server's refusal says it was not taken.
bool maybeTaken(const SmtpError &e) {
    // A reply from the server at this step is a clear refusal; a timeout or a closed connection
    // leaves the outcome unknown.
    return e.Step == SmtpStep::MessageEnd && e.Cause != SmtpCause::ServerReply;
}

// "5.3.4" in "552 5.3.4 Message too big"; empty when the reply has no enhanced code.
QString enhancedCode(const QString &reply) {
    // A three-digit code, a blank or dash, then class 2, 4 or 5 and two numbers: "552 5.3.4
    // Message too big" gives "5.3.4", and "552 too big" gives an empty string.
    static const QRegularExpression code(QStringLiteral("^\\d{3}[ -]([245]\\.\\d{1,3}\\.\\d{1,3})\\b"));
    return code.match(reply).captured(1);
}

// The server refused the message for its size: by its code, or by the limit it named.
bool sizeRefusal(const SmtpError &e) {
    // Only permanent refusals (500 and up) sent by the server count.
    if (e.Cause != SmtpCause::ServerReply || e.ReplyCode < 500)
        return false;
    const QString enhanced = enhancedCode(e.Reply);
    // In RFC 3463, 5.3.4 means the message is too big for the system and 5.2.3 means it exceeds an
    // administrative limit.
    if (enhanced == u"5.3.4" || enhanced == u"5.2.3")
        return true;
    // At RCPT, 552 means too many recipients or a full mailbox.
    const bool messageStep =
        e.Step == SmtpStep::Sender || e.Step == SmtpStep::Message || e.Step == SmtpStep::MessageEnd;
    if (!messageStep)
        return false;
    // 552 at a message step counts as a size refusal unless the enhanced code says the mailbox is
    // full (5.2.2).
    if (e.ReplyCode == 552 && enhanced != u"5.2.2")
        return true;
    // Fallback: the message is larger than the limit the server announced, for example 12 500 000
    // bytes against 10 000 000.
    return e.ServerSizeLimit > 0 && e.MessageSize > e.ServerSizeLimit;
}

// Decimal units with Polish number format: 999 gives "999 B", 12 345 gives "12,3 kB", 2 500 000
// gives "2,5 MB".
QString sizeText(std::int64_t bytes, bool exact) {
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    if (exact || bytes < 1000)
        return QStringLiteral("%1 B").arg(pl.toString(static_cast<qlonglong>(bytes)));
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 kB").arg(pl.toString(double(bytes) / 1e3, 'f', 1));
    return QStringLiteral("%1 MB").arg(pl.toString(double(bytes) / 1e6, 'f', 1));
}

QString tooLarge(const SmtpError &e) {
    if (e.ServerSizeLimit <= 0)
        return QStringLiteral("Album jest za duży dla tego serwera poczty: wiadomość ma %1, a serwer nie "
                              "przyjmuje tak dużych wiadomości.")
            .arg(sizeText(e.MessageSize, false));
    // Sizes that look the same when rounded are given in bytes.
    const bool exact = sizeText(e.ServerSizeLimit, false) == sizeText(e.MessageSize, false);
    return QStringLiteral("Album jest za duży dla tego serwera poczty: serwer przyjmuje wiadomości do %1, a "
                          "ta wiadomość ma %2.")
        .arg(sizeText(e.ServerSizeLimit, exact), sizeText(e.MessageSize, exact));
}

// "10 minut", "1 minuty", "30 sekund": how long, after "w ciągu".
QString durationText(std::chrono::milliseconds wait) {
    // Rounded up to whole seconds, so 1500 ms gives 2 s. Minutes are used only when they are
    // whole: 600 s gives "10 minut", 60 s gives "1 minuty", and 90 s stays "90 sekund".
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    if (seconds >= 60 && seconds % 60 == 0) {
        const auto minutes = seconds / 60;
        return QStringLiteral("%1 %2").arg(minutes).arg(minutes == 1 ? QStringLiteral("minuty")
                                                                     : QStringLiteral("minut"));
    }
    return QStringLiteral("%1 %2").arg(seconds).arg(seconds == 1 ? QStringLiteral("sekundy")
                                                                 : QStringLiteral("sekund"));
}

// A size refusal comes before the step. Every step returns its own text, so the trailing empty
// result is reached only for other values.
QString whatFailed(const SmtpError &e, const MailAccount &a, const QByteArray &sender) {
    if (sizeRefusal(e))
        return tooLarge(e);
    switch (e.Step) {
    case SmtpStep::Connect:
        return QStringLiteral("Nie można połączyć się z serwerem poczty %1.").arg(serverText(a));
    case SmtpStep::Greeting:
        return QStringLiteral("Serwer poczty %1 nie przyjął połączenia.").arg(serverText(a));
    case SmtpStep::Tls:
        return QStringLiteral("Nie można nawiązać szyfrowanego połączenia (SSL/TLS) z serwerem poczty %1.")
            .arg(serverText(a));
    case SmtpStep::Login:
        return QStringLiteral("Serwer poczty nie przyjął logowania użytkownika „%1”.").arg(a.User);
    case SmtpStep::Sender:
        return QStringLiteral("Serwer poczty nie przyjął adresu nadawcy „%1”.")
            .arg(QString::fromUtf8(sender));
    case SmtpStep::Recipient:
        return QStringLiteral("Serwer poczty nie przyjął adresu odbiorcy „%1”.")
            .arg(QString::fromUtf8(e.Recipient));
    case SmtpStep::Message:
        return QStringLiteral("Serwer poczty nie przyjął wiadomości.");
    case SmtpStep::MessageEnd:
        return maybeTaken(e) ? QStringLiteral("Serwer poczty %1 nie potwierdził przyjęcia wiadomości.")
                                   .arg(serverText(a))
                             : QStringLiteral("Serwer poczty nie przyjął wiadomości.");
    }
    return {};
}

QString certificateFault(CertificateFault fault) {
    switch (fault) {
    case CertificateFault::Expired:
        return QStringLiteral("Certyfikat serwera wygasł.");
    case CertificateFault::NotYetValid:
        return QStringLiteral("Certyfikat serwera nie jest jeszcze ważny.");
    case CertificateFault::OtherHost:
        return QStringLiteral("Certyfikat serwera został wystawiony dla innej nazwy serwera.");
    case CertificateFault::UnknownIssuer:
        return QStringLiteral(
            "Certyfikat serwera wystawił sam serwer albo wystawca, któremu system nie ufa.");
    case CertificateFault::Unknown:
        break;
    }
    return QStringLiteral("Nie można potwierdzić certyfikatu serwera.");
}

// Special cases come first: MessageEnd with a timeout or a closed connection, and a temporary
// (4xx) STARTTLS refusal; after that the cause decides. ServerReply gives an empty result because
// the reply line follows, and describe drops empty lines.
QString why(const SmtpError &e, const MailAccount &a) {
    if (e.Step == SmtpStep::MessageEnd && e.Cause == SmtpCause::Timeout)
        return QStringLiteral(
                   "Cała wiadomość została wysłana, ale serwer nie odpowiedział na jej zakończenie "
                   "w ciągu %1.")
            .arg(durationText(a.Waits.EndReply));
    if (e.Step == SmtpStep::MessageEnd &&
        (e.Cause == SmtpCause::ConnectionClosed || e.Cause == SmtpCause::Other))
        return QStringLiteral("Cała wiadomość została wysłana, ale połączenie zakończyło się, zanim serwer "
                              "potwierdził jej przyjęcie.");
    if (e.Step == SmtpStep::Tls && e.Cause == SmtpCause::ServerReply && e.ReplyCode >= 400 &&
        e.ReplyCode < 500)
        return QStringLiteral("Serwer chwilowo odmówił szyfrowania połączenia (STARTTLS): to przejściowy "
                              "problem po stronie serwera.");
    switch (e.Cause) {
    case SmtpCause::UnexpectedReply:
        return QStringLiteral("Serwer odpowiedział w nieoczekiwany sposób.");
    case SmtpCause::ConnectionClosed:
        return QStringLiteral("Serwer zakończył połączenie bez odpowiedzi.");
    case SmtpCause::Timeout:
        return QStringLiteral("Serwer nie odpowiedział w wyznaczonym czasie.");
    case SmtpCause::UnknownHost:
        return QStringLiteral("Nie znaleziono serwera o tej nazwie.");
    case SmtpCause::Refused:
        return QStringLiteral("Serwer nie przyjmuje połączeń na tym porcie.");
    case SmtpCause::Certificate:
        return certificateFault(e.Fault);
    case SmtpCause::NoStartTls:
        return QStringLiteral("Serwer nie oferuje szyfrowania połączenia (STARTTLS).");
    case SmtpCause::NoLoginMethod:
        return QStringLiteral("Serwer nie oferuje żadnego znanego programowi sposobu logowania.");
    case SmtpCause::Other:
        // The TLS library's own words name no cause a user could act on.
        if (e.Step == SmtpStep::Tls)
            return QStringLiteral("Serwer nie rozpoczął szyfrowanego połączenia w sposób, jakiego oczekuje "
                                  "program.");
        break;
    case SmtpCause::ServerReply:
        break;
    }
    return {};
}

// `settings` is the phrase "w ustawieniach poczty e-mail", placed inside the sentences.
QString certificateHint(CertificateFault fault, const QString &settings) {
    switch (fault) {
    case CertificateFault::Expired:
        return QStringLiteral("Sprawdź datę i godzinę ustawione w komputerze; jeśli są poprawne, certyfikat "
                              "serwera trzeba odnowić: zgłoś to administratorowi serwera poczty lub dostawcy "
                              "poczty.");
    case CertificateFault::NotYetValid:
        return QStringLiteral("Sprawdź datę i godzinę ustawione w komputerze; jeśli są poprawne, zgłoś to "
                              "administratorowi serwera poczty lub dostawcy poczty.");
    case CertificateFault::OtherHost:
        return QStringLiteral("Wpisz %1 nazwę serwera dokładnie taką, jaką podaje dostawca poczty (nie adres "
                              "IP ani inną nazwę tego komputera); jeśli jest poprawna, zgłoś to "
                              "administratorowi serwera poczty.")
            .arg(settings);
    case CertificateFault::UnknownIssuer:
        return QStringLiteral("Jeśli serwer należy do Twojej firmy lub sieci, poproś jego administratora o "
                              "certyfikat wystawcy i dodaj go do certyfikatów zaufanych w systemie; w "
                              "przeciwnym razie zgłoś to dostawcy poczty.");
    case CertificateFault::Unknown:
        break;
    }
    return QStringLiteral("Sprawdź nazwę serwera %1; jeśli jest poprawna, serwer przedstawia certyfikat, "
                          "któremu system nie ufa.")
        .arg(settings);
}

// Checked in this order: size refusal, then code 530 at any step (split on whether a user name is
// set), then the step. Other steps get no hint.
QString hint(const SmtpError &e, const MailAccount &a) {
    const QString settings = QStringLiteral("w ustawieniach poczty e-mail");
    if (sizeRefusal(e))
        return QStringLiteral("Wyślij mniejszy album (na przykład z mniejszymi zdjęciami) albo przekaż go "
                              "w inny sposób.");
    if (e.ReplyCode == 530)
        return a.User.isEmpty()
                   ? QStringLiteral("Serwer wymaga logowania: podaj nazwę użytkownika i hasło %1.")
                         .arg(settings)
                   : QStringLiteral("Serwer wymaga logowania, którego nie oferuje na tym połączeniu; "
                                    "sprawdź pole „Użyj SSL” i numer portu %1.")
                         .arg(settings);
    switch (e.Step) {
    case SmtpStep::Tls:
        if (e.Cause == SmtpCause::Certificate)
            return certificateHint(e.Fault, settings);
        if (e.Cause == SmtpCause::ServerReply && e.ReplyCode >= 400 && e.ReplyCode < 500)
            return QStringLiteral("Spróbuj wysłać wiadomość później; jeśli to się powtarza, zgłoś to "
                                  "administratorowi serwera poczty lub dostawcy poczty.");
        return QStringLiteral("Sprawdź numer portu i pole „Użyj SSL” %1: z tym polem port 465 szyfruje "
                              "połączenie od początku, a każdy inny port przez STARTTLS.")
            .arg(settings);
    case SmtpStep::Connect:
    case SmtpStep::Greeting:
        return QStringLiteral("Sprawdź nazwę serwera, numer portu i pole „Użyj SSL” %1.").arg(settings);
    case SmtpStep::Login:
        return QStringLiteral("Sprawdź nazwę użytkownika i hasło %1.").arg(settings);
    default:
        return {};
    }
}

// What the user is told: what failed, why, the server's own words, what to check.
QString describe(const SmtpError &e, const MailAccount &a, const QByteArray &sender) {
    // For a size refusal, why is left out because tooLarge already explains it. The server's reply
    // is shown when there is one; otherwise Detail is shown only for the Other cause outside TLS,
    // where the library's words are kept back.
    QStringList lines{whatFailed(e, a, sender), sizeRefusal(e) ? QString() : why(e, a)};
    if (!e.Reply.isEmpty())
        lines << QStringLiteral("Odpowiedź serwera: %1").arg(e.Reply);
    else if (e.Cause == SmtpCause::Other && e.Step != SmtpStep::Tls && !e.Detail.isEmpty())
        lines << QStringLiteral("Szczegóły: %1").arg(e.Detail);
    lines << hint(e, a) << (maybeTaken(e) ? kMaybeSent : kNotSent);
    // Removes the empty entries, so the text has no blank lines.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

// Copies the account field by field; TlsModeFor picks the TLS mode from the "Użyj SSL" flag and
// the port.
platform::mail::SmtpSettings smtpSettings(const MailAccount &account) {
    platform::mail::SmtpSettings smtp;
    smtp.Host = account.Server;
    smtp.Port = account.Port;
    smtp.User = account.User;
    smtp.Password = account.Password;
    smtp.Tls = platform::mail::TlsModeFor(account.UseTls, account.Port);
    smtp.CaFile = account.CaFile;
    smtp.Waits = account.Waits;
    return smtp;
}

// The server and the sender of the account, checked before anything is read or sent.
QByteArray checkedSender(const MailAccount &account, const platform::mail::SmtpSettings &smtp) {
    if (account.Server.trimmed().isEmpty())
        throw platform::Exception(QStringLiteral("W ustawieniach poczty e-mail brak nazwy serwera SMTP.\n") +
                                  kNotSent);
    try {
        // The result is not used; the call is made only for its exception.
        platform::mail::SmtpUrl(smtp);
    } catch (const platform::Exception &) {
        throw platform::Exception(
            QStringLiteral("Serwer poczty %1 podany w ustawieniach poczty e-mail jest niepoprawny.\n")
                .arg(serverText(account)) +
            kNotSent);
    }
    MailAddress sender;
    if (ParseAddress(account.SenderEmail, sender) != AddressProblem::None)
        throw platform::Exception(QStringLiteral("Adres e-mail nadawcy „%1” podany w ustawieniach poczty "
                                                 "e-mail nie jest poprawnym adresem.\n")
                                      .arg(account.SenderEmail) +
                                  kNotSent);
    return sender.Address.toLatin1();
}

} // namespace

// Copies the program-wide settings; CaFile and Waits keep their defaults.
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

// Date, Boundary and MessageIdHost are left at their defaults, so each send gets the current time
// and a new boundary.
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

// To comes before Cc, and repeats are dropped by exact bytes, so an address in both fields gets
// one RCPT; addresses that differ only in case stay separate.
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

// The account is checked before the stream is built, so account errors come before any attachment
// is opened. The stream constructor rejects bad recipient fields before EnvelopeRecipients parses
// them again.
OutgoingMail PrepareOutgoing(const MailRequest &request, const MailAccount &account) {
    OutgoingMail mail;
    mail.Account = account;
    mail.Smtp = smtpSettings(account);
    mail.Envelope.From = checkedSender(account, mail.Smtp);
    mail.Message = std::make_unique<MailMessageStream>(ContentFor(request, account));
    mail.Envelope.Recipients = EnvelopeRecipients(request);
    return mail;
}

void Transmit(OutgoingMail &mail, const platform::mail::SmtpProgress &progress,
              const platform::mail::SmtpStop &stop) {
    platform::mail::SmtpTransport::Send(mail.Smtp, mail.Envelope, *mail.Message, progress, stop);
}

// The catch clauses are tried in order. platform::Exception texts are used as they stand, because
// checkedSender's texts already end in kNotSent; other std::exception texts get kNotSent appended.
QString FailureText(const std::exception_ptr &failure, const OutgoingMail &mail) {
    try {
        std::rethrow_exception(failure);
    } catch (const SmtpError &e) {
        return describe(e, mail.Account, mail.Envelope.From);
    } catch (const platform::Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what()) + u'\n' + kNotSent;
    } catch (...) {
        return kNotSent;
    }
}

// Runs without a stop callback. Errors from PrepareOutgoing leave as they were thrown; transfer
// failures are rethrown with FailureText's wording.
void SendMail(const MailRequest &request, const MailAccount &account,
              const platform::mail::SmtpProgress &progress) {
    OutgoingMail mail = PrepareOutgoing(request, account);
    try {
        Transmit(mail, progress);
    } catch (...) {
        throw platform::Exception(FailureText(std::current_exception(), mail));
    }
}

} // namespace mail
