#pragma once
// The mail tests' loopback SMTP server (smtp_sink.py on aiosmtpd) and the reading of sent
// messages with Python's email package.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace mailtest {

inline const char *kPython = "/usr/bin/python3";

// A loopback server script run for one test; it is told to stop (its input closed) and, if it
// has not ended within seconds, killed when the object goes.
class ServerProcess {
public:
    // Starts the script with the arguments; Port() is 0 when it failed.
    ServerProcess(const char *script, const QStringList &arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QString::fromLatin1(kPython),
                        QStringList{QStringLiteral(VELLUMO_TEST_DATA "/") + QLatin1String(script)} + arguments);
        if (!m_process.waitForStarted(10000))
            return;
        // The script says READY within seconds, or the test goes on without a server.
        QDeadlineTimer deadline(20000);
        while (m_process.state() == QProcess::Running && !m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        if (!m_process.canReadLine())
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("READY "))
            m_port = line.mid(6).toInt();
    }
    ~ServerProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;
    int Port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// A server that takes every message (smtp_sink.py on aiosmtpd).
class SmtpSink {
public:
    // Starts the server on 127.0.0.1 with the given extra options; Port() is 0 when it failed.
    explicit SmtpSink(const QStringList &options = {})
        : m_dir(makeDir()), m_server("smtp_sink.py", QStringList{m_dir} + options) {}
    int Port() const { return m_server.Port(); }
    // Paths of the received messages, in order.
    QStringList Messages() const {
        QStringList files;
        for (int i = 1; QFile::exists(m_dir + QString::number(i) + ".eml"); ++i)
            files << m_dir + QString::number(i) + ".eml";
        return files;
    }
    // MAIL FROM, then the RCPT TO addresses, of message n (1-based).
    QStringList Envelope(int n) const {
        QFile f(m_dir + QString::number(n) + ".env");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    static QString makeDir() {
        const QString dir = testsupport::TestDir() + "sink/";
        QDir().mkpath(dir);
        return dir;
    }
    QString m_dir;
    ServerProcess m_server;
};

// A server that answers one session as it is told (smtp_fake.py: "VERB=REPLY" rules).
class FakeSmtp : public ServerProcess {
public:
    explicit FakeSmtp(const QStringList &rules) : ServerProcess("smtp_fake.py", rules) {}
};

// Binds a loopback socket to the port (0: any) and returns the port it got, or 0.
inline int BindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    int got = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        got = ntohs(a.sin_port);
    ::close(fd);
    return got;
}

// A loopback port where nothing listens (free a moment ago).
inline int ClosedPort() {
    return BindLoopback(0);
}

struct Certificate {
    QString cert, key;
};

// A self-signed certificate for the given subjectAltName.
inline Certificate MakeCertificate(const QString &altName, const QString &name = QStringLiteral("cert")) {
    const QString dir = testsupport::TestDir();
    Certificate c{dir + name + ".pem", dir + name + "-key.pem"};
    const auto r = testsupport::RunTool(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", c.key, "-out", c.cert,
                    "-days", "2", "-subj", "/CN=vellumo test", "-addext", "subjectAltName=" + altName});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return c;
}

// A certificate for the subjectAltName signed by a certificate authority of its own, which
// nobody trusts.
inline Certificate MakeIssuedCertificate(const QString &altName) {
    const Certificate ca = MakeCertificate(QStringLiteral("DNS:issuer.test"), QStringLiteral("issuer"));
    const QString dir = testsupport::TestDir();
    Certificate c{dir + "issued.pem", dir + "issued-key.pem"};
    const auto r = testsupport::RunTool(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", c.key, "-out", c.cert, "-days",
                    "2", "-subj", "/CN=vellumo issued", "-addext", "subjectAltName=" + altName, "-CA", ca.cert,
                    "-CAkey", ca.key});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return c;
}

// A self-signed certificate for the subjectAltName whose validity ended years ago.
inline Certificate MakeExpiredCertificate(const QString &altName) {
    const QString dir = testsupport::TestDir() + "expired-ca/";
    QDir().mkpath(dir);
    QFile::remove(dir + "index.txt");
    QFile config(dir + "ca.cnf");
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write("[ca]\ndefault_ca = d\n[d]\ndatabase = " + (dir + "index.txt").toUtf8() +
                 "\nnew_certs_dir = " + dir.toUtf8() + "\nserial = " + (dir + "serial").toUtf8() +
                 "\ndefault_md = sha256\npolicy = p\ncopy_extensions = copy\nunique_subject = no\n"
                 "[p]\ncommonName = supplied\n");
    config.close();
    QFile(dir + "index.txt").open(QIODevice::WriteOnly);
    QFile serial(dir + "serial");
    serial.open(QIODevice::WriteOnly | QIODevice::Truncate);
    serial.write("01\n");
    serial.close();
    Certificate c{dir + "expired.pem", dir + "expired-key.pem"};
    const auto request = testsupport::RunTool(
        "openssl", {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", c.key, "-out", dir + "expired.csr",
                    "-subj", "/CN=vellumo expired", "-addext", "subjectAltName=" + altName});
    EXPECT_EQ(request.exitCode, 0) << request.err.constData();
    const auto sign = testsupport::RunTool(
        "openssl", {"ca", "-batch", "-config", dir + "ca.cnf", "-selfsign", "-keyfile", c.key, "-in",
                    dir + "expired.csr", "-out", c.cert, "-startdate", "20200101000000Z", "-enddate",
                    "20200102000000Z", "-notext"});
    EXPECT_EQ(sign.exitCode, 0) << sign.err.constData();
    return c;
}

// The message as Python's email package reads it (policy.default): subject, from, to, cc,
// content_type, body (text of the first text/plain part) and parts (content_type, filename,
// data as base64 of the decoded bytes).
inline QJsonObject ParseMail(const QByteArray &message) {
    const QString path = testsupport::TestDir() + "parse_" + QString::number(qHash(message)) + ".eml";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(message);
    f.close();
    const auto r = testsupport::RunTool(QString::fromLatin1(kPython),
                                        {QStringLiteral(VELLUMO_TEST_DATA "/parse_mail.py"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// Text as a reader shows it: MIME text lines end with CR LF on the wire.
inline QString Lf(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

// Every byte value, a few times: what a PDF's binary streams hold.
inline QByteArray BinaryBlob(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return b;
}

} // namespace mailtest
