#pragma once
// Sends one message over SMTP with libcurl, taking it from its source as the transfer goes. TLS
// always verifies the server's certificate and host name. The password goes only to libcurl,
// never into a message, and never over a plain connection to a server that offers STARTTLS.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::mail {

// How a connection uses TLS.
enum class TlsMode {
    WhenOffered, // STARTTLS when the server lists it (then required to succeed), else plain text
    StartTls,    // STARTTLS after a plain greeting, required: no plain-text fallback
    Implicit,    // TLS from the first byte
};

// The mode for the "Użyj SSL" setting and the port: with it, port 465 speaks TLS from the first
// byte and every other port (0, the default, included) STARTTLS; without it, STARTTLS whenever
// the server offers it.
TlsMode TlsModeFor(bool useTls, int port);

// How long the client waits for the server (shortened in tests).
struct SmtpWaits {
    // Nothing received or sent for this long, from the connection to the message's last byte,
    // fails the sending.
    std::chrono::milliseconds Stall{60'000};
    // Once the message has gone out whole, the wait for the server's answer to its end: a server
    // may scan a large message first, and one that takes it after the client gave up delivers it.
    std::chrono::milliseconds EndReply{600'000};
};

struct SmtpSettings {
    QString Host;
    int Port = 0; // 0: the scheme's default port
    QString User; // empty: no login
    QString Password;
    TlsMode Tls = TlsMode::WhenOffered;
    QString CaFile; // extra trusted certificates (PEM); empty: the system store only
    int ConnectTimeoutSeconds = 30;
    SmtpWaits Waits;
};

// The URL libcurl gets ("smtp://host:port" or "smtps://host:port"). Throws platform::Exception
// for a host name that could change the URL's meaning.
QByteArray SmtpUrl(const SmtpSettings &settings);

struct SmtpEnvelope {
    QByteArray From;              // bare address, no angle brackets
    QList<QByteArray> Recipients; // bare addresses
};

using SmtpProgress = std::function<void(std::int64_t done, std::int64_t total)>;
// Asked at least once a second while the sending runs (from the thread that sends); true stops
// it, the connection cut at once.
using SmtpStop = std::function<bool()>;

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

// What the client was doing when the sending failed.
enum class SmtpStep {
    Connect,    // reaching the server
    Greeting,   // the server's welcome and the client's EHLO/HELO
    Tls,        // the TLS handshake or STARTTLS
    Login,      // AUTH
    Sender,     // MAIL FROM
    Recipient,  // RCPT TO
    Message,    // DATA and the message itself
    MessageEnd, // the answer to the end of the message, once all of it went out
};

// Why it failed.
enum class SmtpCause {
    ServerReply,      // the server answered with an error code (Reply holds its words)
    UnexpectedReply,  // the server answered something the client could not use, a code outside
                      // 2xx-5xx included (Reply too)
    ConnectionClosed, // the server ended the connection without an answer
    Timeout,          // no answer in time
    UnknownHost,      // the server's name is not known
    Refused,          // nothing accepts connections on the port
    Certificate,      // the server's certificate cannot be verified
    NoStartTls,       // the server offers no STARTTLS
    NoLoginMethod,    // the server offers no login the client knows
    Other,            // see Detail
};

// What is wrong with a certificate the client refused.
enum class CertificateFault {
    Unknown,       // none of the others, or not told
    Expired,       // its validity ended
    NotYetValid,   // its validity has not begun (often the computer's clock)
    OtherHost,     // issued for another server name
    UnknownIssuer, // signed by itself or by an issuer nobody trusted here vouches for
};

// A failed sending, as far as the client could tell what went wrong. The password never appears
// in any of its texts, even when the server repeats it.
class SmtpError : public Exception {
public:
    SmtpError(SmtpStep step, SmtpCause cause, int replyCode, const QString &reply, const QString &detail,
              const QByteArray &recipient);
    SmtpStep Step;
    SmtpCause Cause;
    int ReplyCode;        // the server's last reply code, 0 when there was none
    QString Reply;        // the server's last reply, its lines joined by blanks; may be empty
    QString Detail;       // the transfer library's own description (English)
    QByteArray Recipient; // the refused address, for SmtpStep::Recipient
    CertificateFault Fault = CertificateFault::Unknown; // for SmtpCause::Certificate
    std::int64_t ServerSizeLimit = 0; // the largest message the server's EHLO answer named; 0: none
    std::int64_t MessageSize = 0;     // the size of the message being sent
};

class SmtpTransport {
public:
    // Connects, sends the message (CRLF lines, dot-stuffing is libcurl's), and disconnects; also
    // disconnects when sending fails. Blocks for as long as the server's waits allow, so a
    // window calls it from a thread of its own. Once the outcome is known (the answer to the
    // message's end, a wait run out, a failure), closing the connection takes a few seconds at
    // most, whether or not the server answers QUIT. A message the server took (2xx to its end)
    // counts as sent whatever follows. Throws SmtpError when the server or the connection fails,
    // the source's exception when it fails, and platform::Exception for unusable settings or
    // when stopped.
    static void Send(const SmtpSettings &settings, const SmtpEnvelope &envelope, SmtpMessageSource &message,
                     const SmtpProgress &progress = {}, const SmtpStop &stop = {});
    static void Send(const SmtpSettings &settings, const SmtpEnvelope &envelope, const QByteArray &message,
                     const SmtpProgress &progress = {}, const SmtpStop &stop = {});
};

} // namespace platform::mail
