#pragma once
// Builds the e-mail that carries an album: a UTF-8 plain-text body and, with files, a
// multipart/mixed message with one base64 part per file. Header texts that are not plain ASCII
// are RFC 2047 encoded, an attachment's file name as an RFC 2231 parameter; no text can add a
// header line.
#include "platform/mail/SmtpTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QFile;

namespace mail {

struct MailAddress {
    QString Name;    // display name, may be empty
    QString Address; // the address as typed
};

struct MailContent {
    MailAddress From;
    QString To; // the whole text of the recipient field: one or more addresses
    QString Cc; // likewise; empty: no copy
    QString Subject;
    QString Body;
    QStringList Attachments; // file paths
    QDateTime Date;          // invalid: platform::Clock::Now()
    QByteArray Boundary;     // empty: a fresh one
    QByteArray MessageIdHost = "vellumo.localhost";
};

// "=?utf-8?B?...?=" words (each at most 75 characters, whole characters only), separated by
// CRLF and a blank, or the text unchanged when it is printable ASCII that needs no encoding.
QByteArray EncodeHeaderText(const QString &text);
// The address without a display part: the text in angle brackets when there are any, else the
// trimmed text. Empty when nothing is left.
QByteArray BareAddress(const QString &text);
// "Name <address>" with the name encoded or quoted as needed; the bare address without a name.
QByteArray FormatAddress(const MailAddress &address);
// The addresses of a To or Cc header, separated by commas, one per folded line.
QByteArray FormatAddressList(const QList<MailAddress> &addresses);
// Base64 in lines of 76 characters, each ending with CRLF.
QByteArray Base64Lines(const QByteArray &data);
// The size of Base64Lines for data of `bytes` bytes.
qint64 Base64LinesSize(qint64 bytes);
// The media type sent for a file, by its extension.
QByteArray AttachmentType(const QString &fileName);
// "{name}" (exactly so) replaced by the name everywhere in the template.
QString ApplyNameTemplate(const QString &templ, const QString &albumName);

// The complete message (CRLF line ends), given out piece by piece: headers and text are made at
// once, each attachment is read from its file and encoded only as far as the reader asks, so a
// large album never sits in memory. Every file is opened and measured here, so one that cannot
// be read stops the message before anything is sent; one whose size changes before it has been
// read whole stops the reading. Another thread may read it (one at a time); it is destroyed on
// the thread that made it.
class MailMessageStream : public platform::mail::SmtpMessageSource {
public:
    // Throws platform::Exception when an attachment cannot be opened, a recipient field holds a
    // line break or an address that is not usable, or names nobody.
    explicit MailMessageStream(const MailContent &content);
    ~MailMessageStream() override;
    MailMessageStream(const MailMessageStream &) = delete;
    MailMessageStream &operator=(const MailMessageStream &) = delete;

    std::int64_t Size() const override;
    // Throws platform::Exception when an attachment cannot be read or has changed.
    qsizetype Read(char *buffer, qsizetype capacity) override;

private:
    struct Piece {
        QByteArray text;             // headers, text part, boundaries
        std::unique_ptr<QFile> file; // or an attachment, sent as base64 lines
        qint64 fileSize = 0;
        qint64 fileRead = 0;
    };
    bool refill();
    QByteArray nextLines(Piece &piece);

    std::vector<Piece> m_pieces;
    std::size_t m_next = 0; // the piece that refill takes from
    QByteArray m_out;       // bytes ready to give out
    qsizetype m_outPos = 0;
    std::int64_t m_size = 0;
};

// The whole message in memory (MailMessageStream read to its end). Throws as the stream does.
QByteArray BuildMailMessage(const MailContent &content);

} // namespace mail
