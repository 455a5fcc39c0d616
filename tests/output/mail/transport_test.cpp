// The SMTP transport: how TLS is chosen, what reaches the URL, and certificate checks against a
// loopback server speaking TLS.
#include "platform/mail/SmtpTransport.h"

#include "MailTestSupport.h"
#include "platform/Exception.h"

using namespace mailtest;
using platform::mail::SmtpCause;
using platform::mail::SmtpError;
using platform::mail::SmtpSettings;
using platform::mail::SmtpStep;
using platform::mail::SmtpTransport;
using platform::mail::TlsMode;

TEST(SmtpTransport, TlsModeFollowsTheSettingAndThePort) {
    struct Case {
        bool useTls;
        int port;
        TlsMode mode;
    } cases[] = {
        {false, 25, TlsMode::WhenOffered}, {false, 587, TlsMode::WhenOffered},
        {false, 465, TlsMode::WhenOffered}, {false, 0, TlsMode::WhenOffered},
        {true, 25, TlsMode::StartTls},     {true, 587, TlsMode::StartTls},
        {true, 0, TlsMode::StartTls},      {true, 2525, TlsMode::StartTls},
        {true, 465, TlsMode::Implicit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::mail::TlsModeFor(c.useTls, c.port), c.mode) << c.useTls << " " << c.port;
}

TEST(SmtpTransport, UrlSchemeFollowsTheMode) {
    struct Case {
        TlsMode mode;
        int port;
        const char *url;
    } cases[] = {
        {TlsMode::WhenOffered, 25, "smtp://mail.example.test:25"},
        {TlsMode::StartTls, 587, "smtp://mail.example.test:587"},
        {TlsMode::Implicit, 465, "smtps://mail.example.test:465"},
        {TlsMode::StartTls, 0, "smtp://mail.example.test"},
    };
    for (const Case &c : cases) {
        SmtpSettings s;
        s.Host = QStringLiteral("mail.example.test");
        s.Port = c.port;
        s.Tls = c.mode;
        EXPECT_EQ(platform::mail::SmtpUrl(s), QByteArray(c.url));
    }
    SmtpSettings v6;
    v6.Host = QStringLiteral("::1");
    v6.Port = 2525;
    EXPECT_EQ(platform::mail::SmtpUrl(v6), "smtp://[::1]:2525");
}

TEST(SmtpTransport, HostNamesCannotReshapeTheUrl) {
    for (const char *host :
         {"", "evil.test/path", "user@evil.test", "a.test?x=1", "a.test#f", "a test", "a.test\r\nb"}) {
        SmtpSettings s;
        s.Host = QString::fromLatin1(host);
        s.Port = 25;
        EXPECT_THROW(platform::mail::SmtpUrl(s), platform::Exception) << host;
    }
}

namespace {

const QString kUser = QStringLiteral("jan");
const QString kPassword = QStringLiteral("Tajne-hasło-7");

// Sends a short message to the loopback port in the mode the rule would give the port it stands
// for; with a login when `login` is set.
void SendTo(int port, TlsMode mode, const QString &caFile, bool login = false) {
    SmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.Tls = mode;
    s.CaFile = caFile;
    if (login) {
        s.User = kUser;
        s.Password = kPassword;
    }
    s.ConnectTimeoutSeconds = 10;
    platform::mail::SmtpEnvelope e;
    e.From = "jan@example.test";
    e.Recipients = {"ola@example.test"};
    SmtpTransport::Send(s, e, "Subject: t\r\n\r\nx\r\n");
}

// How a send that must fail at the TLS step failed.
SmtpError TlsFailure(int port, TlsMode mode, const QString &caFile, bool login = false) {
    try {
        SendTo(port, mode, caFile, login);
    } catch (const SmtpError &e) {
        EXPECT_EQ(e.Step, SmtpStep::Tls) << e.Message().toStdString();
        return e;
    }
    ADD_FAILURE() << "the message went out";
    return SmtpError(SmtpStep::Connect, SmtpCause::Other, 0, {}, {}, {});
}

// Every form in which a PLAIN or LOGIN exchange carries the password.
QList<QByteArray> PasswordForms() {
    const QByteArray pass = kPassword.toUtf8();
    return {pass, pass.toBase64(), ("\0" + kUser.toUtf8() + "\0" + pass).toBase64()};
}

} // namespace

TEST(SmtpTransport, ImplicitTlsVerifiesTheServer) {
    // Port 465's mode, on a free port.
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    SmtpSink sink({"--cert", own.cert, "--key", own.key});
    ASSERT_GT(sink.Port(), 0);

    // A certificate nobody vouches for is refused, and nothing is delivered.
    const SmtpError untrusted = TlsFailure(sink.Port(), TlsMode::Implicit, {});
    EXPECT_EQ(untrusted.Cause, SmtpCause::Certificate);
    EXPECT_EQ(untrusted.Fault, platform::mail::CertificateFault::UnknownIssuer);
    EXPECT_TRUE(sink.Messages().isEmpty());

    // Trusted: the message goes through TLS.
    EXPECT_NO_THROW(SendTo(sink.Port(), TlsMode::Implicit, own.cert));
    EXPECT_EQ(sink.Messages().size(), 1);
}

TEST(SmtpTransport, StartTlsIsRequiredOnEveryOtherPort) {
    // The mode of port 587 (and every port but 465) with "Użyj SSL", on a free port.
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    {
        // The server takes mail and the login only after STARTTLS, so a delivery proves the switch.
        SmtpSink sink({"--cert", own.cert, "--key", own.key, "--starttls", "--user", kUser, "--password",
                       kPassword});
        ASSERT_GT(sink.Port(), 0);
        EXPECT_EQ(TlsFailure(sink.Port(), TlsMode::StartTls, {}, true).Cause, SmtpCause::Certificate);
        EXPECT_TRUE(sink.Messages().isEmpty());
        EXPECT_NO_THROW(SendTo(sink.Port(), TlsMode::StartTls, own.cert, true));
        EXPECT_EQ(sink.Messages().size(), 1);
    }
    {
        // A server that offers no STARTTLS does not get the message in plain text.
        SmtpSink sink;
        ASSERT_GT(sink.Port(), 0);
        EXPECT_EQ(TlsFailure(sink.Port(), TlsMode::StartTls, own.cert).Cause, SmtpCause::NoStartTls);
        EXPECT_TRUE(sink.Messages().isEmpty());
    }
    {
        // Nor one that offers it and then refuses it.
        const QString log = testsupport::TestDir() + "refused.log";
        FakeSmtp fake({"--log", log, "EHLO=250-fake|250-STARTTLS|250 AUTH PLAIN",
                       "STARTTLS=454 4.7.0 TLS not available"});
        ASSERT_GT(fake.Port(), 0);
        const SmtpError e = TlsFailure(fake.Port(), TlsMode::StartTls, own.cert, true);
        EXPECT_EQ(e.Cause, SmtpCause::ServerReply);
        EXPECT_EQ(e.Reply, QStringLiteral("454 4.7.0 TLS not available"));
        EXPECT_FALSE(ReadFile(log).contains("AUTH"));
    }
}

TEST(SmtpTransport, WithoutSslStartTlsIsUsedWhenOfferedBeforeTheLogin) {
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    {
        // The server offers STARTTLS and takes a login only over TLS: a delivery proves the order.
        SmtpSink sink({"--cert", own.cert, "--key", own.key, "--offer-starttls", "--user", kUser, "--password",
                       kPassword});
        ASSERT_GT(sink.Port(), 0);
        EXPECT_NO_THROW(SendTo(sink.Port(), TlsMode::WhenOffered, own.cert, true));
        EXPECT_EQ(sink.Messages().size(), 1);
    }
    struct Case {
        const char *what;
        QString caFile;      // empty: the server's certificate cannot be verified
        QStringList rules;   // how the server answers
        bool delivered;      // the message went out
        SmtpCause cause;     // otherwise: why not
        bool loginOverTls;   // the server's log shows the login inside TLS
    } cases[] = {
        {"offered, trusted", own.cert, {"EHLO=250-fake|250-STARTTLS|250 AUTH PLAIN"}, true, {}, true},
        {"offered, certificate not verified", {}, {"EHLO=250-fake|250-STARTTLS|250 AUTH PLAIN"}, false,
         SmtpCause::Certificate, false},
        {"offered, then refused", own.cert,
         {"EHLO=250-fake|250-STARTTLS|250 AUTH PLAIN", "STARTTLS=454 4.7.0 TLS not available"}, false,
         SmtpCause::ServerReply, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = testsupport::TestDir() + "session.log";
        QFile::remove(log);
        {
            FakeSmtp fake(QStringList{"--cert", own.cert, "--key", own.key, "--log", log} + c.rules);
            ASSERT_GT(fake.Port(), 0);
            try {
                SendTo(fake.Port(), TlsMode::WhenOffered, c.caFile, true);
                EXPECT_TRUE(c.delivered);
            } catch (const SmtpError &e) {
                EXPECT_FALSE(c.delivered) << e.Message().toStdString();
                EXPECT_EQ(e.Step, SmtpStep::Tls);
                EXPECT_EQ(e.Cause, c.cause);
                for (const QByteArray &secret : PasswordForms())
                    EXPECT_FALSE(e.Message().contains(QString::fromUtf8(secret)));
            }
        }
        const QByteArray seen = ReadFile(log);
        EXPECT_EQ(seen.contains("tls: AUTH PLAIN"), c.loginOverTls) << seen.constData();
        EXPECT_FALSE(seen.contains("plain: AUTH")) << seen.constData();
        for (const QByteArray &line : seen.split('\n'))
            if (line.startsWith("plain: "))
                for (const QByteArray &secret : PasswordForms())
                    EXPECT_FALSE(line.contains(secret)) << "the password went out in clear";
    }
    {
        // A server that offers no encryption gets the session in plain text, as it always did.
        const QString log = testsupport::TestDir() + "plain.log";
        {
            FakeSmtp fake({"--log", log});
            ASSERT_GT(fake.Port(), 0);
            EXPECT_NO_THROW(SendTo(fake.Port(), TlsMode::WhenOffered, {}, true));
        }
        EXPECT_TRUE(ReadFile(log).contains("plain: AUTH PLAIN")) << ReadFile(log).constData();
    }
}

TEST(SmtpTransport, CertificateForAnotherHostIsRefused) {
    const Certificate other = MakeCertificate(QStringLiteral("DNS:mail.other.test"));
    SmtpSink sink({"--cert", other.cert, "--key", other.key});
    ASSERT_GT(sink.Port(), 0);
    const SmtpError e = TlsFailure(sink.Port(), TlsMode::Implicit, other.cert);
    EXPECT_EQ(e.Cause, SmtpCause::Certificate);
    EXPECT_EQ(e.Fault, platform::mail::CertificateFault::OtherHost);
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST(SmtpTransport, TlsAgainstAPlainServerFails) {
    // With TLS from the first byte, a server that speaks plain text on the port is an error, not a
    // plain session.
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    EXPECT_EQ(TlsFailure(sink.Port(), TlsMode::Implicit, {}).Cause, SmtpCause::Other);
    EXPECT_TRUE(sink.Messages().isEmpty());
}
