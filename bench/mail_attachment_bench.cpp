// Sends an album of 10, 100 and 300 MB (or the sizes given) by e-mail to a loopback SMTP server
// and reports the wall time and the sending process's peak memory; the received attachment is
// decoded and compared with the album file. Each size runs in a child process, so that its peak
// memory is its own. The server runs in a thread of the child and writes what it receives to a
// file as it arrives (a few kilobytes of buffer).
//
//   mail_attachment_bench [--sizes 10,100,300] [--dir DIR]
#include "output/mail/MailSender.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kServerWaitMs = 120000; // the server gives up when the client is silent this long

// Pseudo-random bytes, so that nothing on the way could shorten them.
bool WriteAlbum(const QString &path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    quint32 s = 12345;
    for (qint64 done = 0; done < bytes; done += block.size()) {
        for (char &c : block) {
            s = s * 1664525u + 1013904223u;
            c = static_cast<char>(s >> 24);
        }
        const qint64 n = std::min<qint64>(block.size(), bytes - done);
        if (f.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

QByteArray FileSha256(const QString &path) {
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result();
}

// One SMTP session on a listening socket: every reply is "OK", the message goes to `out` with the
// dot-stuffing undone. Ends when the client quits or stays silent for kServerWaitMs.
class LoopbackServer {
public:
    explicit LoopbackServer(const QString &out) : m_out(out) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listen, 1) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        if (m_port)
            m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, kServerWaitMs) == 1;
    }
    // The next line without its CR LF; false when the client is gone.
    bool readLine(int fd, std::string &line) {
        line.clear();
        for (;;) {
            const auto end = m_buffer.find("\r\n", m_pos);
            if (end != std::string::npos) {
                line.assign(m_buffer, m_pos, end - m_pos);
                m_pos = end + 2;
                return true;
            }
            m_buffer.erase(0, m_pos);
            m_pos = 0;
            char chunk[65536];
            if (!waitReadable(fd))
                return false;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    static void reply(int fd, const char *text) { (void)!::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }

    void serve() {
        if (!waitReadable(m_listen))
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        FILE *out = std::fopen(QFile::encodeName(m_out).constData(), "wb");
        reply(fd, "220 bench ESMTP\r\n");
        std::string line;
        while (out && readLine(fd, line)) {
            if (line.rfind("EHLO", 0) == 0) {
                reply(fd, "250 bench\r\n");
            } else if (line == "DATA") {
                reply(fd, "354 go on\r\n");
                while (readLine(fd, line) && line != ".") {
                    const size_t skip = line.rfind('.', 0) == 0 ? 1 : 0;
                    std::fwrite(line.data() + skip, 1, line.size() - skip, out);
                    std::fwrite("\r\n", 1, 2, out);
                }
                reply(fd, "250 OK\r\n");
            } else if (line == "QUIT") {
                reply(fd, "221 bye\r\n");
                break;
            } else {
                reply(fd, "250 OK\r\n");
            }
        }
        if (out)
            std::fclose(out);
        ::close(fd);
    }

    QString m_out;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_buffer;
    size_t m_pos = 0;
};

// The attachment of a received album message, decoded as it is read, hashed.
QByteArray ReceivedAttachmentSha256(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inHeaders = false, inBody = false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    QByteArray pending;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (inBody) {
            if (line.startsWith("--"))
                break;
            pending += line;
            if (pending.size() >= 76 * 1000) { // whole groups of four characters
                h.addData(QByteArray::fromBase64(pending));
                pending.clear();
            }
        } else if (line.startsWith("Content-Disposition: attachment")) {
            inHeaders = true;
        } else if (inHeaders && line.isEmpty()) {
            inBody = true;
        }
    }
    h.addData(QByteArray::fromBase64(pending));
    return inBody ? h.result() : QByteArray();
}

int RunOne(const QString &dir, int megabytes) {
    const QString album = dir + "album.pdf";
    const QString received = dir + "received.eml";
    if (!WriteAlbum(album, qint64(megabytes) << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(album));
        return 1;
    }
    const QByteArray albumHash = FileSha256(album);
    QElapsedTimer timer;
    timer.start();
    {
        LoopbackServer server(received);
        if (!server.Port()) {
            std::fprintf(stderr, "cannot listen on the loopback address\n");
            return 1;
        }
        mail::MailRequest request;
        request.SendTo = QStringLiteral("ola@example.test");
        request.Subject = QString::fromUtf8("Album: Próbny");
        request.Body = QString::fromUtf8("W załączniku album.");
        request.Attachments = {album};
        mail::MailAccount account;
        account.Server = QStringLiteral("127.0.0.1");
        account.Port = server.Port();
        account.SenderEmail = QStringLiteral("jan@example.test");
        try {
            mail::SendMail(request, account);
        } catch (const platform::Exception &e) {
            std::fprintf(stderr, "%d MB: %s\n", megabytes, qPrintable(e.Message()));
            return 1;
        }
    }
    const double seconds = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const bool same = ReceivedAttachmentSha256(received) == albumHash;
    std::printf("album %5d MB   message %8.1f MB   wall %7.2f s   peak memory %7.1f MB   received bytes %s\n",
                megabytes, QFileInfo(received).size() / 1048576.0, seconds, usage.ru_maxrss / 1024.0,
                same ? "equal" : "DIFFER");
    std::fflush(stdout);
    QFile::remove(album);
    QFile::remove(received);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString sizes = QStringLiteral("10,100,300");
    QString dir = QDir::tempPath() + "/vellumo-mail-bench/";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--sizes")
            sizes = QString::fromLocal8Bit(argv[i + 1]);
        else if (QByteArray(argv[i]) == "--dir")
            dir = QString::fromLocal8Bit(argv[i + 1]) + "/";
    }
    QDir().mkpath(dir);
    int failures = 0;
    for (const QString &size : sizes.split(u',', Qt::SkipEmptyParts)) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(RunOne(dir, size.toInt()));
        int status = 0;
        waitpid(child, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QDir().rmdir(dir);
    return failures ? 1 : 0;
}
