// What the user is told when the mail server or the connection fails: in Polish, what failed,
// with the server's own words, never the password; against servers that answer as scripted.
#include "output/mail/MailSender.h"

#include "MailTestSupport.h"
#include "platform/Exception.h"

#include <QLocale>

#include <chrono>

using namespace mailtest;

namespace {

// The password contains a non-ASCII letter, so its UTF-8 bytes and the base64 forms checked below
// are distinctive enough to search for in the error text.
const QString kPassword = QStringLiteral("Tajne-hasło-7");

// Holds false and an empty text when SendMail returned without throwing.
struct Outcome {
    bool thrown = false;
    QString text;
};

// Waits short enough for the suite, long enough for a loaded machine.
platform::mail::SmtpWaits ShortWaits() {
    // The stall limit is kept short so failing cases end quickly. The wait for the reply to the
    // message's end stays long, so a slow but correct server still passes.
    platform::mail::SmtpWaits w;
    w.Stall = std::chrono::milliseconds(1000);
    w.EndReply = std::chrono::milliseconds(20000);
    return w;
}

Outcome SendTo(int port, const QString &user, const QString &to = QStringLiteral("ola@example.test"),
               bool useTls = false, const QString &caFile = {},
               const platform::mail::SmtpWaits &waits = ShortWaits(), const QStringList &attachments = {}) {
    mail::MailAccount account;
    account.Waits = waits;
    account.UseTls = useTls;
    account.CaFile = caFile;
    account.Server = QStringLiteral("127.0.0.1");
    account.Port = port;
    account.User = user;
    account.Password = user.isEmpty() ? QString() : kPassword;
    account.SenderEmail = QStringLiteral("jan@example.test");
    mail::MailRequest request;
    request.SendTo = to;
    request.Subject = QStringLiteral("Album");
    request.Body = QStringLiteral("Treść");
    request.Attachments = attachments;
    // Only platform::Exception is turned into an Outcome; any other exception escapes and fails
    // the calling test.
    try {
        mail::SendMail(request, account);
    } catch (const platform::Exception &e) {
        return {true, e.Message()};
    }
    return {};
}

} // namespace

// Each case starts a fake server with its rules, or uses a port where nothing listens, then checks
// the whole error text line by line and checks that no form of the password appears in it.
TEST(MailErrors, EachFailureIsToldInPolishWithTheServersWords) {
    // This line and the refused-connection line carry %1, which the loop fills with the port
    // actually used.
    const QString server = QStringLiteral("Serwer poczty „127.0.0.1” (port %1) nie przyjął połączenia.");
    const QString closed = QStringLiteral("Serwer zakończył połączenie bez odpowiedzi.");
    const QString checkServer =
        QStringLiteral("Sprawdź nazwę serwera, numer portu i pole „Użyj SSL” w ustawieniach poczty e-mail.");
    struct Case {
        const char *what;
        QStringList rules; // empty: nothing listens on the port
        QString user;
        QString to;
        QStringList lines; // what the user is told, line by line ("%1": the port)
    } cases[] = {
        {"refused connection",
         {},
         {},
         {},
         {QStringLiteral("Nie można połączyć się z serwerem poczty „127.0.0.1” (port %1)."),
          QStringLiteral("Serwer nie przyjmuje połączeń na tym porcie."), checkServer}},
        {"greeting with an error",
         {QStringLiteral("GREETING=554 5.3.2 Usługa chwilowo niedostępna")},
         {},
         {},
         {server, QStringLiteral("Odpowiedź serwera: 554 5.3.2 Usługa chwilowo niedostępna"), checkServer}},
        {"no SMTP server on the port",
         {QStringLiteral("GREETING=HTTP/1.1 400 Bad Request|CLOSE")},
         {},
         {},
         {server, QStringLiteral("Serwer odpowiedział w nieoczekiwany sposób."),
          QStringLiteral("Odpowiedź serwera: HTTP/1.1 400 Bad Request"), checkServer}},
        {"hung up before greeting",
         {QStringLiteral("GREETING=CLOSE")},
         {},
         {},
         {server, closed, checkServer}},
        {"hung up after EHLO", {QStringLiteral("EHLO=CLOSE")}, {}, {}, {server, closed, checkServer}},
        {"bad login",
         {QStringLiteral("AUTH=535 5.7.8 Authentication credentials invalid")},
         QStringLiteral("jan"),
         {},
         {QStringLiteral("Serwer poczty nie przyjął logowania użytkownika „jan”."),
          QStringLiteral("Odpowiedź serwera: 535 5.7.8 Authentication credentials invalid"),
          QStringLiteral("Sprawdź nazwę użytkownika i hasło w ustawieniach poczty e-mail.")}},
        {"bad login, the server repeating the credentials",
         {QStringLiteral("AUTH=535 5.7.8 Bad credentials {line}")},
         QStringLiteral("jan"),
         {},
         {QStringLiteral("Serwer poczty nie przyjął logowania użytkownika „jan”."),
          QStringLiteral("Odpowiedź serwera: 535 5.7.8 Bad credentials ***"),
          QStringLiteral("Sprawdź nazwę użytkownika i hasło w ustawieniach poczty e-mail.")}},
        {"login needed",
         {QStringLiteral("MAIL=530 5.7.0 Authentication required")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął adresu nadawcy „jan@example.test”."),
          QStringLiteral("Odpowiedź serwera: 530 5.7.0 Authentication required"),
          QStringLiteral("Serwer wymaga logowania: podaj nazwę użytkownika i hasło w ustawieniach poczty "
                         "e-mail.")}},
        {"refused sender",
         {QStringLiteral("MAIL=553 5.7.1 <jan@example.test>: Sender address rejected")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął adresu nadawcy „jan@example.test”."),
          QStringLiteral("Odpowiedź serwera: 553 5.7.1 <jan@example.test>: Sender address rejected")}},
        {"refused recipient, the second of two",
         {QStringLiteral("RCPT:ala@example.test=550 5.1.1 <ala@example.test>: Recipient address rejected: "
                         "User unknown")},
         {},
         QStringLiteral("ola@example.test, Ala <ala@example.test>"),
         {QStringLiteral("Serwer poczty nie przyjął adresu odbiorcy „ala@example.test”."),
          QStringLiteral("Odpowiedź serwera: 550 5.1.1 <ala@example.test>: Recipient address rejected: User "
                         "unknown")}},
        {"refused recipient, a reply of several lines",
         {QStringLiteral("RCPT=550-5.7.1 Relaying denied.|550 5.7.1 Log in first.")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął adresu odbiorcy „ola@example.test”."),
          QStringLiteral("Odpowiedź serwera: 550 5.7.1 Relaying denied. 5.7.1 Log in first.")}},
        {"DATA refused",
         {QStringLiteral("DATA=451 4.3.0 Try again later")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął wiadomości."),
          QStringLiteral("Odpowiedź serwera: 451 4.3.0 Try again later")}},
        {"message refused at its end",
         {QStringLiteral("END=554 5.7.1 Spam detected")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął wiadomości."),
          QStringLiteral("Odpowiedź serwera: 554 5.7.1 Spam detected")}},
        {"no answer to the sender in time",
         {QStringLiteral("--delay"), QStringLiteral("MAIL=4")},
         {},
         {},
         {QStringLiteral("Serwer poczty nie przyjął adresu nadawcy „jan@example.test”."),
          QStringLiteral("Serwer nie odpowiedział w wyznaczonym czasie.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fake server lives only for one pass of the loop; the unique_ptr stops it before the
        // next case starts.
        std::unique_ptr<FakeSmtp> fake;
        // ClosedPort binds to a free loopback port and releases it at once, so a connection there
        // is refused. That gives the case with no rules its "nothing listens" server.
        int port = ClosedPort();
        if (!c.rules.isEmpty()) {
            fake = std::make_unique<FakeSmtp>(c.rules);
            ASSERT_GT(fake->Port(), 0);
            port = fake->Port();
        }
        // A case with an empty recipient falls back to the same single address SendTo uses by
        // default.
        const Outcome told = SendTo(port, c.user, c.to.isEmpty() ? QStringLiteral("ola@example.test") : c.to);
        ASSERT_TRUE(told.thrown);
        QStringList expected;
        for (const QString &line : c.lines)
            expected << (line.contains(QLatin1String("%1")) ? line.arg(port) : line);
        // Every failure that stops the sending ends with the same closing line saying the message
        // was not sent.
        expected << QStringLiteral("Wiadomość nie została wysłana.");
        EXPECT_EQ(told.text.toStdString(), expected.join(u'\n').toStdString());
        const QByteArray pass = kPassword.toUtf8();
        // Three forms are checked: the raw password, its base64, and the base64 of the SASL PLAIN
        // string (empty authorisation id, NUL, the user, NUL, the password). In the case whose
        // rule carries {line}, the expected reply shows *** in that place.
        for (const QByteArray &secret : {pass, pass.toBase64(), (QByteArray("\0jan\0", 5) + pass).toBase64()})
            EXPECT_FALSE(told.text.contains(QString::fromUtf8(secret))) << "the password was shown";
    }
}

// The third case names a reachable address, yet it expects the sender error rather than a
// connection error. This shows the settings are checked before any connection is tried.
TEST(MailErrors, UnusableAccountSettingsAreNamedBeforeConnecting) {
    struct Case {
        const char *what;
        QString server, sender;
        QString told;
    } cases[] = {
        {"no server", QString(), QStringLiteral("jan@example.test"),
         QStringLiteral("W ustawieniach poczty e-mail brak nazwy serwera SMTP.")},
        {"a server name with a path", QStringLiteral("mail.example.test/x"),
         QStringLiteral("jan@example.test"),
         QStringLiteral(
             "Serwer poczty „mail.example.test/x” (port 587) podany w ustawieniach poczty e-mail jest "
             "niepoprawny.")},
        {"the default sender text", QStringLiteral("127.0.0.1"), QStringLiteral("zwrotny adres e-mail"),
         QStringLiteral("Adres e-mail nadawcy „zwrotny adres e-mail” podany w ustawieniach poczty e-mail nie "
                        "jest poprawnym adresem.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mail::MailAccount account;
        account.Server = c.server;
        account.Port = 587;
        account.SenderEmail = c.sender;
        mail::MailRequest request;
        request.SendTo = QStringLiteral("ola@example.test");
        try {
            mail::SendMail(request, account);
            // ADD_FAILURE records the missing exception and lets the loop go on to the other
            // cases.
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception &e) {
            // Each of these messages is a single line, followed by the closing line saying the
            // message was not sent.
            EXPECT_EQ(e.Message(), c.told + "\n" + QStringLiteral("Wiadomość nie została wysłana."));
        }
    }
}

// Each case expects the same leading line with the port, then a Polish reason and advice, and none
// of the TLS library's own text.
TEST(MailErrors, TlsFailuresAreToldInPolishWithoutTheLibrarysWords) {
    // A certificate for the loopback IP. Passed as the CA file, it lets the trust check succeed
    // when a case needs a different failure.
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    const QString failed = QStringLiteral(
        "Nie można nawiązać szyfrowanego połączenia (SSL/TLS) z serwerem poczty „127.0.0.1” (port %1).");
    const QString checkMode = QStringLiteral(
        "Sprawdź numer portu i pole „Użyj SSL” w ustawieniach poczty e-mail: z tym polem port 465 szyfruje "
        "połączenie od początku, a każdy inny port przez STARTTLS.");
    // A multi-line EHLO reply, with its lines joined by '|', that offers STARTTLS and AUTH PLAIN.
    const QString offered = QStringLiteral("EHLO=250-fake|250-STARTTLS|250 AUTH PLAIN");
    // 454 is a temporary refusal and gets this line with "try later" advice. A permanent refusal
    // such as 502 gets the port and SSL-setting advice instead.
    const QString refusedNow = QStringLiteral("Serwer chwilowo odmówił szyfrowania połączenia (STARTTLS): to "
                                              "przejściowy problem po stronie serwera.");
    const QString tryLater =
        QStringLiteral("Spróbuj wysłać wiadomość później; jeśli to się powtarza, zgłoś to "
                       "administratorowi serwera poczty lub dostawcy poczty.");
    const QString unknownIssuer =
        QStringLiteral("Certyfikat serwera wystawił sam serwer albo wystawca, któremu system nie ufa.");
    const QString askForIssuer = QStringLiteral(
        "Jeśli serwer należy do Twojej firmy lub sieci, poproś jego administratora o certyfikat wystawcy i "
        "dodaj "
        "go do certyfikatów zaufanych w systemie; w przeciwnym razie zgłoś to dostawcy poczty.");
    // The issued certificate's authority is never passed as a CA file, so its chain stays
    // untrusted. The expired certificate is passed as its own CA file, so only its dates fail. The
    // other-host certificate is trusted, but its DNS name does not match 127.0.0.1.
    const Certificate issued = MakeIssuedCertificate(QStringLiteral("IP:127.0.0.1"));
    const Certificate expired = MakeExpiredCertificate(QStringLiteral("IP:127.0.0.1"));
    const Certificate other = MakeCertificate(QStringLiteral("DNS:mail.other.test"), QStringLiteral("other"));
    // Several cases run with useTls false and still reach a TLS failure. These cases expect
    // STARTTLS to be used whenever the server offers it, and expect the self-signed case, with no
    // CA file, to be checked against the system's trust store only.
    struct Case {
        const char *what;
        bool useTls;
        QStringList options; // the fake server's
        QString caFile;
        QStringList lines;
    } cases[] = {
        {"STARTTLS answered, then no TLS",
         true,
         {offered},
         own.cert,
         {failed,
          QStringLiteral("Serwer nie rozpoczął szyfrowanego połączenia w sposób, jakiego oczekuje program."),
          checkMode}},
        {"\"Użyj SSL\" and no STARTTLS offered",
         true,
         {},
         own.cert,
         {failed, QStringLiteral("Serwer nie oferuje szyfrowania połączenia (STARTTLS)."), checkMode}},
        {"STARTTLS offered, then refused for now",
         false,
         {offered, QStringLiteral("STARTTLS=454 4.7.0 TLS not available")},
         own.cert,
         {failed, refusedNow, QStringLiteral("Odpowiedź serwera: 454 4.7.0 TLS not available"), tryLater}},
        {"\"Użyj SSL\", STARTTLS refused for now",
         true,
         {offered, QStringLiteral("STARTTLS=454 4.7.0 TLS not available due to local problem")},
         own.cert,
         {failed, refusedNow,
          QStringLiteral("Odpowiedź serwera: 454 4.7.0 TLS not available due to local problem"), tryLater}},
        {"STARTTLS refused for good",
         true,
         {offered, QStringLiteral("STARTTLS=502 5.5.1 Not implemented")},
         own.cert,
         {failed, QStringLiteral("Odpowiedź serwera: 502 5.5.1 Not implemented"), checkMode}},
        {"self-signed certificate",
         false,
         {"--cert", own.cert, "--key", own.key, offered},
         {},
         {failed, unknownIssuer, askForIssuer}},
        {"certificate of an issuer nobody trusts",
         false,
         {"--cert", issued.cert, "--key", issued.key, offered},
         own.cert,
         {failed, unknownIssuer, askForIssuer}},
        {"expired certificate",
         false,
         {"--cert", expired.cert, "--key", expired.key, offered},
         expired.cert,
         {failed, QStringLiteral("Certyfikat serwera wygasł."),
          QStringLiteral(
              "Sprawdź datę i godzinę ustawione w komputerze; jeśli są poprawne, certyfikat serwera "
              "trzeba odnowić: zgłoś to administratorowi serwera poczty lub dostawcy poczty.")}},
        {"certificate of another host",
         true,
         {"--cert", other.cert, "--key", other.key, offered},
         other.cert,
         {failed, QStringLiteral("Certyfikat serwera został wystawiony dla innej nazwy serwera."),
          QStringLiteral(
              "Wpisz w ustawieniach poczty e-mail nazwę serwera dokładnie taką, jaką podaje dostawca "
              "poczty (nie adres IP ani inną nazwę tego komputera); jeśli jest poprawna, zgłoś to "
              "administratorowi serwera poczty.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSmtp fake(c.options);
        ASSERT_GT(fake.Port(), 0);
        // A user name is given, so a password is set and could leak; the check below looks for its
        // raw form in the text.
        const Outcome told = SendTo(fake.Port(), QStringLiteral("jan"), QStringLiteral("ola@example.test"),
                                    c.useTls, c.caFile);
        ASSERT_TRUE(told.thrown);
        QStringList expected;
        for (const QString &line : c.lines)
            expected << (line.contains(QLatin1String("%1")) ? line.arg(fake.Port()) : line);
        expected << QStringLiteral("Wiadomość nie została wysłana.");
        EXPECT_EQ(told.text.toStdString(), expected.join(u'\n').toStdString());
        EXPECT_FALSE(told.text.contains(kPassword));
    }
}

// Shows that a slow reply to the message's end falls under the end-reply limit and not under the
// stall limit, and that when this reply never comes the user is told the message may have arrived.
TEST(MailErrors, TheAnswerToTheMessagesEndIsAwaitedLongerThanAStall) {
    // Scaled down: the stall limit is 1 s, the wait for the answer to the message's end 20 s (or
    // 1 s where it is to run out), and the server takes longer than the stall limit to answer.
    const QString attachment = testsupport::TestDir() + "album.pdf";
    WriteFile(attachment, BinaryBlob(300000));
    {
        // The reply to the end comes after 2.5 s, longer than the 1 s stall limit but within the
        // 20 s end-reply limit, so the send must succeed.
        FakeSmtp fake({"--delay", "END=2.5"});
        ASSERT_GT(fake.Port(), 0);
        const Outcome told = SendTo(fake.Port(), {}, QStringLiteral("ola@example.test"), false, {},
                                    ShortWaits(), {attachment});
        EXPECT_FALSE(told.thrown) << told.text.toStdString();
    }
    // These failures happen after the whole message was sent. The text therefore warns about a
    // possible duplicate instead of saying the message was not sent, which the last check in the
    // loop confirms.
    const QString unconfirmed =
        QStringLiteral("Serwer poczty „127.0.0.1” (port %1) nie potwierdził przyjęcia wiadomości.");
    const QString maybeSent = QStringLiteral(
        "Serwer mógł mimo to przyjąć wiadomość i dostarczyć ją odbiorcom. Zanim wyślesz ją ponownie, sprawdź "
        "(na przykład u odbiorców), czy dotarła, aby nikt nie dostał jej dwa razy.");
    // The stall limit is raised to 5 s and the end-reply limit lowered to 1 s. The 3 s delay in
    // the second case then runs out only the end-reply limit, and the text names 1 second.
    platform::mail::SmtpWaits shortAnswer = ShortWaits();
    shortAnswer.Stall = std::chrono::milliseconds(5000);
    shortAnswer.EndReply = std::chrono::milliseconds(1000);
    struct Case {
        const char *what;
        QStringList rules;
        platform::mail::SmtpWaits waits;
        QStringList why; // between the first line and the last
    } cases[] = {
        {"the connection ends while the server is silent",
         {"--delay", "END=1.5", "END=CLOSE"},
         ShortWaits(),
         {QStringLiteral("Cała wiadomość została wysłana, ale połączenie zakończyło się, zanim serwer "
                         "potwierdził jej przyjęcie.")}},
        {"no answer within the limit",
         {"--delay", "END=3"},
         shortAnswer,
         {QStringLiteral("Cała wiadomość została wysłana, ale serwer nie odpowiedział na jej zakończenie w "
                         "ciągu 1 sekundy.")}},
        {"an answer no client can read",
         {"END=Thank you|CLOSE"},
         ShortWaits(),
         {QStringLiteral("Serwer odpowiedział w nieoczekiwany sposób."),
          QStringLiteral("Odpowiedź serwera: Thank you")}},
        {"a reply code outside 2xx-5xx",
         {"END=999 what"},
         ShortWaits(),
         {QStringLiteral("Serwer odpowiedział w nieoczekiwany sposób."),
          QStringLiteral("Odpowiedź serwera: 999 what")}},
    };
    // In the first case the server stays silent for 1.5 s and then closes. With a 20 s end-reply
    // limit, the closed connection, not a timeout, is what gets reported.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSmtp fake(c.rules);
        ASSERT_GT(fake.Port(), 0);
        const Outcome told =
            SendTo(fake.Port(), {}, QStringLiteral("ola@example.test"), false, {}, c.waits, {attachment});
        ASSERT_TRUE(told.thrown);
        // Expected text: the unconfirmed line with the port, then the case's reason lines, then
        // the warning about a possible duplicate.
        EXPECT_EQ(told.text.toStdString(),
                  (QStringList{unconfirmed.arg(fake.Port())} + c.why + QStringList{maybeSent})
                      .join(u'\n')
                      .toStdString());
        EXPECT_FALSE(told.text.contains(QStringLiteral("nie została wysłana")));
    }
}

TEST(MailErrors, ASizeRefusalLeadsWithTheAlbumBeingTooLarge) {
    const QString attachment = testsupport::TestDir() + "album.pdf";
    WriteFile(attachment, BinaryBlob(3000));
    // The size of the message as the sender builds it.
    mail::MailAccount account;
    account.SenderEmail = QStringLiteral("jan@example.test");
    mail::MailRequest request;
    request.SendTo = QStringLiteral("ola@example.test");
    request.Subject = QStringLiteral("Album");
    request.Body = QStringLiteral("Treść");
    request.Attachments = {attachment};
    // The size is measured with the same message stream the sender builds, so the expected figure
    // matches the one in the error exactly.
    const std::int64_t size = mail::MailMessageStream(mail::ContentFor(request, account)).Size();
    // Polish formatting, one decimal place with a comma, and 1 kB counted as 1000 bytes: for
    // example, 4321 bytes shows as "4,3 kB".
    const QString shown = QLocale(QLocale::Polish).toString(double(size) / 1e3, 'f', 1) + " kB";

    // The advertised SIZE 1000 shows as "1,0 kB"; this line is used whenever the server offered a
    // SIZE that the message exceeds.
    const QString withLimit = QStringLiteral("Album jest za duży dla tego serwera poczty: serwer przyjmuje "
                                             "wiadomości do 1,0 kB, a ta wiadomość ma %1.")
                                  .arg(shown);
    const QString noLimit =
        QStringLiteral("Album jest za duży dla tego serwera poczty: wiadomość ma %1, a serwer "
                       "nie przyjmuje tak dużych wiadomości.")
            .arg(shown);
    const QString smaller = QStringLiteral(
        "Wyślij mniejszy album (na przykład z mniejszymi zdjęciami) albo przekaż go w inny sposób.");
    // Advertising a limit smaller than the message makes even the 554 refusal at MAIL count as a
    // size refusal.
    const QString sizeOffered = QStringLiteral("EHLO=250-fake|250-SIZE 1000|250 AUTH PLAIN");
    struct Case {
        const char *what;
        QStringList rules;
        const char *verb; // the command the server refuses
        QString reply;
        QStringList lines; // the server's reply goes second
    } cases[] = {
        {"refused at MAIL FROM, the server's SIZE named",
         {sizeOffered},
         "MAIL",
         QStringLiteral("552 5.3.4 Message size exceeds fixed maximum message size"),
         {withLimit, smaller}},
        {"refused at the message's end",
         {},
         "END",
         QStringLiteral("552 5.3.4 Message size exceeds fixed limit"),
         {noLimit, smaller}},
        {"552 without an enhanced code",
         {},
         "MAIL",
         QStringLiteral("552 Message too big"),
         {noLimit, smaller}},
        {"refused by another code, above the server's SIZE",
         {sizeOffered},
         "MAIL",
         QStringLiteral("554 5.7.0 Rejected"),
         {withLimit, smaller}},
        {"a full mailbox is no size refusal",
         {},
         "RCPT",
         QStringLiteral("552 5.2.2 Mailbox full"),
         {QStringLiteral("Serwer poczty nie przyjął adresu odbiorcy „ola@example.test”.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case's extra rules come first, then the one rule that makes the named command get
        // the given reply.
        FakeSmtp fake(c.rules + QStringList{QString::fromLatin1(c.verb) + "=" + c.reply});
        ASSERT_GT(fake.Port(), 0);
        const Outcome told = SendTo(fake.Port(), {}, QStringLiteral("ola@example.test"), false, {},
                                    ShortWaits(), {attachment});
        ASSERT_TRUE(told.thrown);
        // The server's reply always follows the first line. For the full-mailbox case, mid(1) is
        // empty, so only the recipient line, the reply and the closing line remain.
        QStringList expected{c.lines.first(), QStringLiteral("Odpowiedź serwera: ") + c.reply};
        expected << c.lines.mid(1) << QStringLiteral("Wiadomość nie została wysłana.");
        EXPECT_EQ(told.text.toStdString(), expected.join(u'\n').toStdString());
    }
}
