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

TEST(SmtpTransport, TlsModeAndUrl) {
    struct Case {
        bool tls;
        int port;
        TlsMode mode;
        const char *url;
    } cases[] = {
        {false, 25, TlsMode::None, "smtp://mail.example.test:25"},
        {false, 587, TlsMode::None, "smtp://mail.example.test:587"},
        {false, 465, TlsMode::None, "smtp://mail.example.test:465"},
        {true, 25, TlsMode::StartTls, "smtp://mail.example.test:25"},
        {true, 587, TlsMode::Implicit, "smtps://mail.example.test:587"},
        {true, 465, TlsMode::Implicit, "smtps://mail.example.test:465"},
    };
    for (const Case &c : cases) {
        SmtpSettings s;
        s.Host = QStringLiteral("mail.example.test");
        s.Port = c.port;
        s.UseTls = c.tls;
        EXPECT_EQ(platform::mail::TlsModeFor(s), c.mode) << c.tls << " " << c.port;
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

struct Certificate {
    QString cert, key;
};

// A self-signed certificate for the given subjectAltName.
Certificate MakeCertificate(const QString &altName) {
    const QString dir = testsupport::TestDir();
    Certificate c{dir + "cert.pem", dir + "key.pem"};
    const auto r = testsupport::RunTool(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", c.key, "-out", c.cert,
                    "-days", "2", "-subj", "/CN=vellumo test", "-addext", "subjectAltName=" + altName});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return c;
}

void SendTo(int port, const QString &caFile) {
    SmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.UseTls = true;
    s.CaFile = caFile;
    s.ConnectTimeoutSeconds = 10;
    platform::mail::SmtpEnvelope e;
    e.From = "jan@example.test";
    e.Recipients = {"ola@example.test"};
    SmtpTransport::Send(s, e, "Subject: t\r\n\r\nx\r\n");
}

// How a send that must fail at the TLS step failed: its cause.
SmtpCause TlsFailure(int port, const QString &caFile) {
    try {
        SendTo(port, caFile);
    } catch (const SmtpError &e) {
        EXPECT_EQ(e.Step, SmtpStep::Tls) << e.Message().toStdString();
        return e.Cause;
    }
    ADD_FAILURE() << "the message went out";
    return SmtpCause::ServerReply;
}

} // namespace

TEST(SmtpTransport, ImplicitTlsVerifiesTheServer) {
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    SmtpSink sink({"--cert", own.cert, "--key", own.key});
    ASSERT_GT(sink.Port(), 0);

    // A certificate nobody vouches for is refused, and nothing is delivered.
    EXPECT_EQ(TlsFailure(sink.Port(), {}), SmtpCause::Certificate);
    EXPECT_TRUE(sink.Messages().isEmpty());

    // Trusted: the message goes through TLS.
    EXPECT_NO_THROW(SendTo(sink.Port(), own.cert));
    EXPECT_EQ(sink.Messages().size(), 1);
}

TEST(SmtpTransport, StartTlsOnPort25) {
    if (!InPrivateNetwork()) {
        EXPECT_TRUE(PassesInPrivateNetwork());
        return;
    }
    const Certificate own = MakeCertificate(QStringLiteral("IP:127.0.0.1"));
    {
        // The server takes mail only after STARTTLS, so a delivery proves the switch to TLS.
        SmtpSink sink({"--cert", own.cert, "--key", own.key, "--starttls", "--port", "25"});
        ASSERT_EQ(sink.Port(), 25);
        EXPECT_EQ(TlsFailure(25, {}), SmtpCause::Certificate);
        EXPECT_TRUE(sink.Messages().isEmpty());
        EXPECT_NO_THROW(SendTo(25, own.cert));
        EXPECT_EQ(sink.Messages().size(), 1);
    }
    {
        // A server that offers no STARTTLS does not get the message in plain text.
        SmtpSink sink({"--port", "25"});
        ASSERT_EQ(sink.Port(), 25);
        EXPECT_EQ(TlsFailure(25, own.cert), SmtpCause::NoStartTls);
        EXPECT_TRUE(sink.Messages().isEmpty());
    }
}

TEST(SmtpTransport, CertificateForAnotherHostIsRefused) {
    const Certificate other = MakeCertificate(QStringLiteral("DNS:mail.other.test"));
    SmtpSink sink({"--cert", other.cert, "--key", other.key});
    ASSERT_GT(sink.Port(), 0);
    EXPECT_EQ(TlsFailure(sink.Port(), other.cert), SmtpCause::Certificate);
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST(SmtpTransport, TlsAgainstAPlainServerFails) {
    // With TLS on, a server that speaks plain text on the port is an error, not a plain session.
    SmtpSink sink;
    ASSERT_GT(sink.Port(), 0);
    EXPECT_EQ(TlsFailure(sink.Port(), {}), SmtpCause::Other);
    EXPECT_TRUE(sink.Messages().isEmpty());
}
