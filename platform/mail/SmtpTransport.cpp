#include "platform/mail/SmtpTransport.h"

#include "platform/Exception.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::mail {

namespace {

constexpr int kImplicitTlsPort = 465;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name, an IPv4 address or an IPv6 address (bare or in brackets); nothing that could add
// a user, a path or a query to the URL.
bool plainHost(const QString &host) {
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '-' || u == '_' || u == ':' || u == '[' || u == ']';
        if (!ok)
            return false;
    }
    return true;
}

bool plainAddress(const QByteArray &address) {
    if (address.isEmpty())
        return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '<' || c == '>';
    });
}

using Clock = std::chrono::steady_clock;

// Once the outcome is known (the answer to the message's end, a limit run out, a failure), how
// long closing the connection may take: the answer to QUIT is not worth waiting for longer.
constexpr std::chrono::milliseconds kCloseWait{3000};

// The connection's open sockets. Another thread may cut them (shutdown, never close, so a number
// the system hands out again is never touched).
class Sockets {
public:
    void opened(curl_socket_t s) {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_open.insert(s);
        if (m_cut)
            ::shutdown(s, SHUT_RDWR);
    }
    int close(curl_socket_t s) {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_open.erase(s);
        return ::close(s);
    }
    // Every wait on them ends at once; no more data goes either way.
    void cut() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_cut = true;
        for (const curl_socket_t s : m_open)
            ::shutdown(s, SHUT_RDWR);
    }

private:
    std::mutex m_lock;
    std::set<curl_socket_t> m_open;
    bool m_cut = false;
};

// Cuts the connection when a deadline passes, from a thread of its own: while libcurl closes a
// connection it waits for the answer to QUIT inside one call, without calling back.
class Cutter {
public:
    explicit Cutter(Sockets &sockets) : m_sockets(sockets), m_thread([this] { run(); }) {}
    ~Cutter() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Cutter(const Cutter &) = delete;
    Cutter &operator=(const Cutter &) = delete;

    // The connection is cut at `when` at the latest; an earlier deadline given before holds.
    void cutBy(Clock::time_point when) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_deadline = std::min(m_deadline, when);
        }
        m_wake.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_done) {
            if (m_deadline == Clock::time_point::max()) {
                m_wake.wait(lock);
            } else if (Clock::now() >= m_deadline) {
                m_sockets.cut();
                return;
            } else {
                m_wake.wait_until(lock, m_deadline);
            }
        }
    }

    Sockets &m_sockets;
    std::mutex m_lock;
    std::condition_variable m_wake;
    Clock::time_point m_deadline = Clock::time_point::max();
    bool m_done = false;
    std::thread m_thread; // last: it starts with every other member ready
};

// When the sending has stalled: nothing moved for the stall limit while the session goes on, or,
// once the message's last byte went out, no answer to its end within that answer's own limit.
struct Watch {
    std::chrono::milliseconds stall{};
    std::chrono::milliseconds endReply{};
    Clock::time_point lastMove = Clock::now();
    curl_off_t sent = 0;
    bool messageOut = false; // every byte of the message has gone out
    Clock::time_point outAt{};
    bool expired = false; // a limit ran out and the transfer was stopped for it
    Cutter *cutter = nullptr;

    void moved() { lastMove = Clock::now(); }
    void uploaded(curl_off_t now, curl_off_t total) {
        if (now != sent) {
            sent = now;
            moved();
        }
        if (!messageOut && total > 0 && now >= total) {
            messageOut = true;
            outAt = Clock::now();
        }
    }
    bool overdue() {
        const Clock::time_point now = Clock::now();
        if (!expired) {
            expired = messageOut ? now - outAt > endReply : now - lastMove > stall;
            if (expired)
                cutter->cutBy(now + kCloseWait);
        }
        return expired;
    }
};

// What libcurl's read and progress callbacks work with. An exception from the source or the
// progress report cannot pass through libcurl: it is kept and thrown again once the transfer has
// stopped.
struct Upload {
    SmtpMessageSource *source = nullptr;
    const SmtpProgress *progress = nullptr;
    const SmtpStop *stop = nullptr;
    Watch *watch = nullptr;
    std::exception_ptr failure;
    bool stopped = false; // the caller asked to stop

    // Asks the caller; once it says stop, the connection is cut at once.
    bool stopping() {
        if (!stopped && *stop && (*stop)()) {
            stopped = true;
            watch->cutter->cutBy(Clock::now());
        }
        return stopped;
    }
};

size_t readMessage(char *buffer, size_t size, size_t count, void *userdata) {
    auto *up = static_cast<Upload *>(userdata);
    try {
        return static_cast<size_t>(up->source->Read(buffer, static_cast<qsizetype>(size * count)));
    } catch (...) {
        up->failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

class ByteArraySource : public SmtpMessageSource {
public:
    explicit ByteArraySource(const QByteArray &data) : m_data(data) {}
    std::int64_t Size() const override { return m_data.size(); }
    qsizetype Read(char *buffer, qsizetype capacity) override {
        const qsizetype n = std::min(capacity, m_data.size() - m_offset);
        std::memcpy(buffer, m_data.constData() + m_offset, static_cast<size_t>(n));
        m_offset += n;
        return n;
    }

private:
    const QByteArray &m_data;
    qsizetype m_offset = 0;
};

// Also called about once a second while libcurl waits, inside one call, for the answer to the
// message's end: the limits and a stop are kept from here then.
int onProgress(void *userdata, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto *up = static_cast<Upload *>(userdata);
    up->watch->uploaded(ulnow, ultotal);
    try {
        if (*up->progress && ultotal > 0)
            (*up->progress)(static_cast<std::int64_t>(ulnow), static_cast<std::int64_t>(ultotal));
    } catch (...) {
        up->failure = std::current_exception();
        return 1;
    }
    return up->stopping() || up->watch->overdue() ? 1 : 0;
}

enum class Command { None, Hello, StartTls, Auth, Mail, Rcpt, Data };

// What the session's debug stream tells: the command the client sent last and the server's
// answer to it. Of the client's lines only the command word is looked at; what follows it (the
// login included) never is.
struct Session {
    Command last = Command::None;
    int recipients = 0; // RCPT commands sent
    QByteArray reply;   // the answer to the last command, its lines joined by blanks
    int replyCode = 0;
    bool replyDone = true; // the last line read ended a reply
    bool quitting = false;
    bool guardStartTls = false;   // a refused STARTTLS must end the session (no plain fallback)
    bool startTlsRefused = false; // it was refused, and the connection cut before any login
    std::int64_t sizeLimit = 0;   // the SIZE the answer to EHLO named
    int dataReplies = 0;          // replies since DATA: its own, then the one to the message's end
    bool endAccepted = false;     // the server took the message (2xx to its end)
    Sockets *sockets = nullptr;   // the connection's open sockets
    Watch *watch = nullptr;       // told of every line and every TLS record

    void commandSent(QByteArrayView line) {
        const auto is = [&](const char *start) { return line.startsWith(start); };
        Command c = Command::None;
        if (is("EHLO ") || is("HELO "))
            c = Command::Hello;
        else if (is("STARTTLS\r\n"))
            c = Command::StartTls;
        else if (is("AUTH "))
            c = Command::Auth;
        else if (is("MAIL FROM:"))
            c = Command::Mail;
        else if (is("RCPT TO:"))
            c = Command::Rcpt;
        else if (is("DATA\r\n"))
            c = Command::Data;
        if (is("QUIT\r\n"))
            quitting = true; // the answer to QUIT says nothing about what failed
        if (c == Command::None)
            return; // a line of a login dialogue, or QUIT
        last = c;
        if (c == Command::Rcpt)
            ++recipients;
        if (c == Command::Hello)
            sizeLimit = 0; // the answer to this greeting tells it anew
        reply.clear();
        replyCode = 0;
        replyDone = true;
    }

    void lineReceived(QByteArrayView data) {
        if (quitting)
            return;
        QByteArray line(data.data(), std::min<qsizetype>(data.size(), 1000));
        for (char &c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        line = line.trimmed();
        // Reply codes run from 2xx to 5xx; anything else is no answer the client can read.
        const bool coded =
            line.size() >= 3 && line[0] >= '2' && line[0] <= '5' &&
            std::all_of(line.begin() + 1, line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }) &&
            (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        const bool more = coded && line.size() > 3 && line[3] == '-';
        if (replyDone) {
            replyCode = coded ? line.left(3).toInt() : 0;
            if (more)
                line[3] = ' ';
            reply = line;
        } else if (reply.size() < 1000) {
            reply += ' ' + (coded ? line.mid(4) : line);
        }
        replyDone = !more;
        if (last == Command::Data && replyDone && ++dataReplies == 2) {
            // The answer to the message's end decides the outcome; closing may not hold it up.
            endAccepted = replyCode >= 200 && replyCode < 300;
            watch->cutter->cutBy(Clock::now() + kCloseWait);
        }
        if (last == Command::Hello && coded)
            noteExtension(line.mid(4));
        if (guardStartTls && last == Command::StartTls && replyDone && replyCode != 220 && !startTlsRefused) {
            // libcurl would go on in plain text and log in; cut the connection before it can
            // send anything more.
            startTlsRefused = true;
            sockets->cut();
        }
    }

    // "SIZE 10240000" among the extensions: the largest message the server takes (0: no limit).
    void noteExtension(const QByteArray &text) {
        const QList<QByteArray> words = text.simplified().split(' ');
        if (words.size() == 2 && words[0].compare("SIZE", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 limit = words[1].toLongLong(&ok);
            if (ok && limit > 0)
                sizeLimit = limit;
        }
    }
};

curl_socket_t openSocket(void *userdata, curlsocktype, struct curl_sockaddr *address) {
    auto *session = static_cast<Session *>(userdata);
    const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s != CURL_SOCKET_BAD)
        session->sockets->opened(s);
    return s;
}

int closeSocket(void *userdata, curl_socket_t s) {
    return static_cast<Session *>(userdata)->sockets->close(s);
}

int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *userdata) {
    auto *session = static_cast<Session *>(userdata);
    const QByteArrayView view(data, static_cast<qsizetype>(size));
    if (type != CURLINFO_TEXT)
        session->watch->moved();
    if (type == CURLINFO_HEADER_OUT)
        session->commandSent(view);
    else if (type == CURLINFO_HEADER_IN)
        session->lineReceived(view);
    return 0;
}

// Every form in which the password could come back in a server's words: as typed, in base64,
// and as the base64 of a PLAIN login.
QString withoutPassword(QString text, const SmtpSettings &settings) {
    if (settings.Password.isEmpty())
        return text;
    const QByteArray pass = settings.Password.toUtf8();
    const QByteArray plain = '\0' + settings.User.toUtf8() + '\0' + pass;
    for (const QByteArray &secret :
         {pass, pass.toBase64(), plain.toBase64(), pass.toBase64(QByteArray::OmitTrailingEquals),
          plain.toBase64(QByteArray::OmitTrailingEquals)})
        text.replace(QString::fromUtf8(secret), QStringLiteral("***"));
    return text;
}

bool isTlsFailure(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}

// The verification results below are OpenSSL's.
bool opensslBackend() {
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && info->ssl_version && std::strncmp(info->ssl_version, "OpenSSL", 7) == 0;
}

// What OpenSSL's verification result says of the certificate libcurl refused.
CertificateFault faultOf(long verifyResult) {
    switch (verifyResult) {
    // The chain was trusted (libcurl leaves its "not yet checked" value when the handshake
    // passed); libcurl's own check of the name failed.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return CertificateFault::OtherHost;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return CertificateFault::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateFault::NotYetValid;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return CertificateFault::UnknownIssuer;
    default:
        return CertificateFault::Unknown;
    }
}

SmtpStep stepOf(Command c, bool connected) {
    switch (c) {
    case Command::None:
        return connected ? SmtpStep::Greeting : SmtpStep::Connect;
    case Command::Hello:
        return SmtpStep::Greeting;
    case Command::StartTls:
        return SmtpStep::Tls;
    case Command::Auth:
        return SmtpStep::Login;
    case Command::Mail:
        return SmtpStep::Sender;
    case Command::Rcpt:
        return SmtpStep::Recipient;
    case Command::Data:
        return SmtpStep::Message;
    }
    return SmtpStep::Connect;
}

// What went wrong, from libcurl's result and what the session and the watch saw.
SmtpError failure(CURLcode result, const Session &session, const Watch &watch, bool connected,
                  const QString &detail, const SmtpSettings &settings, const SmtpEnvelope &envelope) {
    const bool errorReply = session.replyCode >= 400;
    const bool anyReply = !session.reply.isEmpty();
    const bool strangeReply = anyReply && session.replyCode == 0; // not SMTP at all
    SmtpStep step = stepOf(session.last, connected);
    if (step == SmtpStep::Message && watch.messageOut)
        step = SmtpStep::MessageEnd;
    if (watch.expired)
        result = CURLE_OPERATION_TIMEDOUT;
    SmtpCause cause = SmtpCause::Other;
    if (result == CURLE_COULDNT_RESOLVE_HOST) {
        step = SmtpStep::Connect;
        cause = SmtpCause::UnknownHost;
    } else if (result == CURLE_COULDNT_CONNECT) {
        step = SmtpStep::Connect;
        cause = SmtpCause::Refused;
    } else if (session.startTlsRefused) {
        step = SmtpStep::Tls;
        cause = SmtpCause::ServerReply;
    } else if (isTlsFailure(result)) {
        step = SmtpStep::Tls;
        cause = errorReply                                 ? SmtpCause::ServerReply
                : result == CURLE_PEER_FAILED_VERIFICATION ? SmtpCause::Certificate
                : result == CURLE_USE_SSL_FAILED           ? SmtpCause::NoStartTls
                                                           : SmtpCause::Other;
    } else if (errorReply) {
        cause = SmtpCause::ServerReply;
    } else if (strangeReply) {
        cause = SmtpCause::UnexpectedReply;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        cause = SmtpCause::Timeout;
    } else if (result == CURLE_LOGIN_DENIED) {
        step = SmtpStep::Login;
        cause = anyReply ? SmtpCause::UnexpectedReply : SmtpCause::NoLoginMethod;
    } else if (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING) {
        cause = SmtpCause::ConnectionClosed;
    } else if (result == CURLE_WEIRD_SERVER_REPLY && anyReply) {
        cause = SmtpCause::UnexpectedReply;
    }
    const bool showReply = cause == SmtpCause::ServerReply || cause == SmtpCause::UnexpectedReply;
    const QString reply = showReply ? withoutPassword(QString::fromUtf8(session.reply), settings) : QString();
    const QByteArray recipient = step == SmtpStep::Recipient && session.recipients > 0
                                     ? envelope.Recipients.value(session.recipients - 1)
                                     : QByteArray();
    SmtpError e(step, cause, showReply ? session.replyCode : 0, reply, withoutPassword(detail, settings),
                recipient);
    e.ServerSizeLimit = session.sizeLimit;
    return e;
}

struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM *h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

void check(CURLcode code, const char *what) {
    if (code != CURLE_OK)
        throw Exception(QStringLiteral("SMTP: %1: %2")
                            .arg(QString::fromLatin1(what), QString::fromUtf8(curl_easy_strerror(code))));
}

} // namespace

TlsMode TlsModeFor(bool useTls, int port) {
    if (!useTls)
        return TlsMode::WhenOffered;
    return port == kImplicitTlsPort ? TlsMode::Implicit : TlsMode::StartTls;
}

QByteArray SmtpUrl(const SmtpSettings &settings) {
    const QString host = settings.Host.trimmed();
    if (!plainHost(host))
        throw Exception(QStringLiteral("SMTP: invalid server name \"%1\"").arg(host));
    if (settings.Port < 0 || settings.Port > 65535)
        throw Exception(QStringLiteral("SMTP: invalid port %1").arg(settings.Port));
    QByteArray url = settings.Tls == TlsMode::Implicit ? "smtps://" : "smtp://";
    const bool ipv6 = host.contains(u':') && !host.startsWith(u'[');
    url += ipv6 ? "[" + host.toLatin1() + "]" : host.toLatin1();
    if (settings.Port > 0)
        url += ":" + QByteArray::number(settings.Port);
    return url;
}

SmtpError::SmtpError(SmtpStep step, SmtpCause cause, int replyCode, const QString &reply,
                     const QString &detail, const QByteArray &recipient)
    : Exception(QStringLiteral("SMTP: %1").arg(reply.isEmpty() ? detail : detail + " (" + reply + ")")),
      Step(step), Cause(cause), ReplyCode(replyCode), Reply(reply), Detail(detail), Recipient(recipient) {}

void SmtpTransport::Send(const SmtpSettings &settings, const SmtpEnvelope &envelope,
                         const QByteArray &message, const SmtpProgress &progress, const SmtpStop &stop) {
    ByteArraySource source(message);
    Send(settings, envelope, source, progress, stop);
}

void SmtpTransport::Send(const SmtpSettings &settings, const SmtpEnvelope &envelope,
                         SmtpMessageSource &message, const SmtpProgress &progress, const SmtpStop &stop) {
    const QByteArray url = SmtpUrl(settings);
    if (!plainAddress(envelope.From))
        throw Exception(
            QStringLiteral("SMTP: invalid sender address \"%1\"").arg(QString::fromUtf8(envelope.From)));
    if (envelope.Recipients.isEmpty())
        throw Exception(QStringLiteral("SMTP: no recipient"));
    globalInit();

    // Declared before the handles: libcurl may still report while it closes the connection.
    char errorText[CURL_ERROR_SIZE] = {};
    Sockets sockets;
    Cutter cutter(sockets);
    Watch watch;
    watch.stall = settings.Waits.Stall;
    watch.endReply = settings.Waits.EndReply;
    watch.cutter = &cutter;
    Session session;
    session.guardStartTls = settings.Tls == TlsMode::WhenOffered;
    session.watch = &watch;
    session.sockets = &sockets;
    Upload upload{&message, &progress, &stop, &watch, {}};

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw Exception(QStringLiteral("SMTP: cannot start the mail client"));
    CURL *h = easy.get();

    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QByteArray &r : envelope.Recipients) {
        if (!plainAddress(r))
            throw Exception(
                QStringLiteral("SMTP: invalid recipient address \"%1\"").arg(QString::fromUtf8(r)));
        curl_slist *grown = curl_slist_append(rcpt.get(), ("<" + r + ">").constData());
        if (!grown)
            throw Exception(QStringLiteral("SMTP: out of memory"));
        rcpt.release();
        rcpt.reset(grown);
    }

    const QByteArray from = "<" + envelope.From + ">";
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray caFile = settings.CaFile.toLocal8Bit();

    check(curl_easy_setopt(h, CURLOPT_URL, url.constData()), "URL");
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps"), "protocols");
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "signals");
    check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText), "error buffer");
    check(curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &onDebug), "replies");
    check(curl_easy_setopt(h, CURLOPT_DEBUGDATA, &session), "replies");
    check(curl_easy_setopt(h, CURLOPT_VERBOSE, 1L), "replies");
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.ConnectTimeoutSeconds)),
          "timeout");
    // The watch keeps the stall and answer limits; libcurl's own limit on an answer only backs it.
    const auto longest = std::max(settings.Waits.Stall, settings.Waits.EndReply);
    check(curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                           static_cast<long>(std::chrono::ceil<std::chrono::seconds>(longest).count() + 30)),
          "timeout");
    // Certificates are always checked, whatever the server; an unverifiable server is an error.
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "TLS");
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "TLS");
    if (!caFile.isEmpty())
        check(curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData()), "TLS");
    check(curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &openSocket), "socket");
    check(curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &session), "socket");
    check(curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &closeSocket), "socket");
    check(curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &session), "socket");
    switch (settings.Tls) {
    case TlsMode::WhenOffered:
        // Opportunistic: libcurl uses STARTTLS whenever the server lists it and then fails on a
        // failed handshake or certificate check; a refused STARTTLS is cut off by the session.
        check(curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)), "TLS");
        break;
    case TlsMode::StartTls:
        // Required, so a server that drops STARTTLS cannot turn the session into plain text.
        check(curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "TLS");
        break;
    case TlsMode::Implicit:
        break;
    }
    if (!user.isEmpty()) {
        check(curl_easy_setopt(h, CURLOPT_USERNAME, user.constData()), "user");
        check(curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData()), "password");
    }
    check(curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData()), "sender");
    check(curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get()), "recipients");
    check(curl_easy_setopt(h, CURLOPT_UPLOAD, 1L), "upload");
    check(curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.Size())), "upload");
    check(curl_easy_setopt(h, CURLOPT_READFUNCTION, &readMessage), "upload");
    check(curl_easy_setopt(h, CURLOPT_READDATA, &upload), "upload");
    check(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress), "progress");
    check(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &upload), "progress");
    check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L), "progress");

    if (curl_multi_add_handle(multi.get(), h) != CURLM_OK)
        throw Exception(QStringLiteral("SMTP: cannot start the mail client"));
    CURLcode result = CURLE_OK;
    CURLMcode multiResult = CURLM_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        multiResult = curl_multi_perform(multi.get(), &running);
        if (multiResult != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (upload.stopping() || watch.overdue()) {
            // Taking a transfer away from libcurl while it runs could end the message as if it
            // were whole: nothing more may reach the server.
            sockets.cut();
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);

    QString detail = QString::fromUtf8(errorText).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(result));
    curl_off_t connectMicroseconds = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
    long verifyResult = 0;
    const bool verified = curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verifyResult) == CURLE_OK;
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // The outcome is known: closing the connection (QUIT and its answer) gets a short while.
    cutter.cutBy(Clock::now() + kCloseWait);
    multi.reset();
    easy.reset();

    // The server took the message: that stands, whatever came after its answer.
    if (session.endAccepted)
        return;
    if (upload.failure)
        std::rethrow_exception(upload.failure);
    if (upload.stopped)
        throw Exception(QStringLiteral("SMTP: stopped"));
    if (multiResult != CURLM_OK)
        throw Exception(QStringLiteral("SMTP: %1").arg(QString::fromUtf8(curl_multi_strerror(multiResult))));
    if (result != CURLE_OK) {
        SmtpError e = failure(result, session, watch, connectMicroseconds > 0, detail, settings, envelope);
        if (e.Cause == SmtpCause::Certificate && opensslBackend() && verified)
            e.Fault = faultOf(verifyResult);
        e.MessageSize = message.Size();
        throw e;
    }
    if (code >= 400) {
        SmtpError e = failure(CURLE_WEIRD_SERVER_REPLY, session, watch, true,
                              QStringLiteral("the server answered %1").arg(code), settings, envelope);
        e.MessageSize = message.Size();
        throw e;
    }
}

} // namespace platform::mail
