#pragma once
// Sends one message over SMTP with libcurl, taking it from its source as the transfer goes. TLS,
// when asked for, always verifies the server's certificate and host name. The password goes only
// to libcurl, never into a message.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace platform::mail {

struct SmtpSettings {
    QString Host;
    int Port = 0; // 0: the scheme's default port
    QString User; // empty: no login
    QString Password;
    bool UseTls = false;
    QString CaFile; // extra trusted certificates (PEM); empty: the system store only
    int ConnectTimeoutSeconds = 30;
    int StallTimeoutSeconds = 60; // a transfer slower than 1 byte/s for this long fails
};

// How a connection uses TLS: on port 25 STARTTLS after a plain greeting, elsewhere TLS from the
// first byte; none when TLS is off.
enum class TlsMode { None, StartTls, Implicit };
TlsMode TlsModeFor(const SmtpSettings &settings);

// The URL libcurl gets ("smtp://host:port" or "smtps://host:port"). Throws platform::Exception
// for a host name that could change the URL's meaning.
QByteArray SmtpUrl(const SmtpSettings &settings);

struct SmtpEnvelope {
    QByteArray From;              // bare address, no angle brackets
    QList<QByteArray> Recipients; // bare addresses
};

using SmtpProgress = std::function<void(std::int64_t done, std::int64_t total)>;
// Called between network waits, so the window stays responsive.
using SmtpPump = std::function<void()>;

// A message handed to the transport piece by piece as it is sent, so a large one never has to sit
// in memory whole.
class SmtpMessageSource {
public:
    virtual ~SmtpMessageSource() = default;
    // The exact number of bytes Read gives out in all.
    virtual std::int64_t Size() const = 0;
    // The next bytes of the message, at most `capacity`; 0 at the end. May throw
    // platform::Exception, which stops the sending and leaves Send with that exception.
    virtual qsizetype Read(char *buffer, qsizetype capacity) = 0;
};

class SmtpTransport {
public:
    // Connects, sends the message (CRLF lines, dot-stuffing is libcurl's), and disconnects; also
    // disconnects when sending fails. Throws platform::Exception with the reason on failure, or
    // the source's exception when it fails.
    static void Send(const SmtpSettings &settings, const SmtpEnvelope &envelope, SmtpMessageSource &message,
                     const SmtpProgress &progress = {}, const SmtpPump &pump = {});
    static void Send(const SmtpSettings &settings, const SmtpEnvelope &envelope, const QByteArray &message,
                     const SmtpProgress &progress = {}, const SmtpPump &pump = {});
};

} // namespace platform::mail
