/*
 * Builds an outgoing message from MailContent and hands out its bytes on demand. The helpers in
 * the anonymous namespace turn header texts, addresses and file names into one-line ASCII header
 * values (quoted text, RFC 2047 encoded words or RFC 2231 percent-encoded sections), and turn the
 * body into base64 lines. The MailMessageStream constructor checks the recipients and opens every
 * attachment. It then lays the message out as a list of pieces: finished text blocks, and open
 * files whose base64 size is worked out in advance, so Size is known before any reading. Read
 * takes the pieces in order through refill, which encodes each file chunk by chunk in nextLines
 * and stops if the file has changed. BuildMailMessage reads a whole stream with one call.
 */
#include "output/mail/MailMessage.h"

#include "lang/Lang_admin.h"
#include "output/mail/AddressField.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Guid.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mail {

namespace {

// A chunk is flushed before the next character would take it past this limit, so a word holds at
// most 45 bytes and never splits a UTF-8 sequence.
constexpr int kMaxWordBytes = 45; // 60 base64 characters: an encoded word of 72 characters
// Plain ASCII longer than this is still encoded, because encodedWords folds it into short lines,
// while raw text would stay on one line.
constexpr qsizetype kMaxRawHeaderText = 900;

// The C0 range and DEL; CR and LF are among them.
bool isControl(char16_t u) {
    return u < 0x20 || u == 0x7F;
}

// True only when each UTF-16 unit lies in 0x20..0x7E; an empty string counts as plain.
bool plainAscii(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x7E || isControl(u))
            return false;
    }
    return true;
}

// Line breaks and other control characters become blanks: a header holds one line.
QString oneLine(const QString &text) {
    // Each control character becomes one blank, so the length is kept: "a\r\nb" becomes "a  b".
    QString s = text;
    for (QChar &c : s)
        if (isControl(c.unicode()))
            c = u' ';
    return s;
}

// Used where a line break makes the input be refused rather than flattened.
bool holdsLineBreak(const QString &text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// Callers pass only plain ASCII, so toLatin1 loses nothing; each '"' and '\' gets a backslash, so
// a"b becomes "a\"b".
QByteArray quoted(const QString &text) {
    QByteArray out = "\"";
    for (const char c : text.toLatin1()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// ASCII that goes between quotes as it stands: several mail programs mangle a quoted '"' or '\'.
bool plainParamText(const QString &text) {
    // "=?" is refused because a reader could decode quoted text that holds it as an encoded word.
    return plainAscii(text) && !text.contains(QStringLiteral("=?")) && !text.contains(u'"') &&
           !text.contains(u'\\');
}

// "=?utf-8?B?...?=" words for every character of the line, whatever it holds.
QByteArray encodedWords(const QString &line) {
    QByteArray out;
    QByteArray chunk;
    // Each word after the first starts a folded line (CRLF and a blank); an empty chunk writes
    // nothing, so an empty line gives an empty result.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?utf-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        // One whole character (a surrogate pair stays together).
        qsizetype n = 1;
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            n = 2;
        const QByteArray bytes = line.mid(i, n).toUtf8();
        i += n - 1;
        // Example: 30 two-byte letters. 22 of them fill 44 bytes, and the 23rd would make 46 > 45,
        // so the first word holds 44 bytes and the second holds the last 16.
        if (chunk.size() + bytes.size() > kMaxWordBytes)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

// A parameter value: quoted plain ASCII, or encoded words inside the quotes, which older mail
// programs read in the media type's name.
QByteArray paramValue(const QString &text) {
    // Flattened first, so CR or LF in a file name cannot end the header line.
    const QString line = oneLine(text);
    if (plainParamText(line))
        return quoted(line);
    // The folded encoded words sit inside one pair of quotes.
    return "\"" + encodedWords(line) + "\"";
}

// One character's UTF-8 bytes, every byte outside letters, digits and "-._~" percent-encoded.
QByteArray percentEncoded(const QByteArray &bytes) {
    // Example: a blank becomes "%20", and 'ł' (UTF-8 C5 82) becomes "%C5%82".
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '.' || u == '_' || u == '~';
        if (keep) {
            out += c;
        } else {
            out += '%';
            // High nibble first: 0xC5 gives 'C' and then '5'.
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

// The parameter (with its leading "; "), quoted when it is plain ASCII, else in the extended
// form with the charset (`name*=utf-8''...`), split into numbered sections on folded lines when
// long. A section never splits a character.
QByteArray extendedParam(const QByteArray &attribute, const QString &text) {
    const QString line = oneLine(text);
    if (plainParamText(line))
        return "; " + attribute + "=" + quoted(line);
    constexpr qsizetype kMaxSection = 54; // a folded line stays under 78 characters
    // The first section starts with the charset and an empty language, and these count toward its
    // 54 characters.
    QList<QByteArray> sections{"utf-8''"};
    for (qsizetype i = 0; i < line.size(); ++i) {
        qsizetype n = 1;
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            n = 2;
        const QByteArray encoded = percentEncoded(line.mid(i, n).toUtf8());
        i += n - 1;
        // One character encodes to at most 12 characters (4 bytes, 3 each), so a new section is
        // started before its %XX triples would be split.
        if (sections.last().size() + encoded.size() > kMaxSection)
            sections << QByteArray();
        sections.last() += encoded;
    }
    // One section gives `filename*=utf-8''...`, and several give `filename*0*=utf-8''...`,
    // `filename*1*=...`, each on its own folded line.
    if (sections.size() == 1)
        return ";\r\n " + attribute + "*=" + sections.first();
    QByteArray out;
    for (qsizetype i = 0; i < sections.size(); ++i)
        out += ";\r\n " + attribute + "*" + QByteArray::number(i) + "*=" + sections[i];
    return out;
}

QString twoDigits(int v) {
    return QString::number(v).rightJustified(2, u'0');
}

// RFC 5322 date with English names, whatever the locale.
QByteArray rfcDate(const QDateTime &when) {
    // Indexed by dayOfWeek()-1 (Qt counts Monday as 1 and Sunday as 7) and by month()-1.
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    // offsetFromUtc is in seconds: 7200 gives 120 minutes and "+0200", and -5400 gives "-0130".
    const int offsetMinutes = when.offsetFromUtc() / 60;
    const int absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const QString text =
        QString::fromLatin1(days[d.dayOfWeek() - 1]) + QLatin1String(", ") + QString::number(d.day()) + u' ' +
        QString::fromLatin1(months[d.month() - 1]) + u' ' + QString::number(d.year()) + u' ' +
        twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second()) + u' ' +
        QChar(offsetMinutes < 0 ? u'-' : u'+') + twoDigits(absOffset / 60) + twoDigits(absOffset % 60);
    return text.toLatin1();
}

// Uses the last '<' and the last '>': `"Name" <addr>` gives the name Name and the address addr.
// Text without brackets is all address, with an empty name.
void splitAddress(const QString &text, QString &name, QString &address) {
    const QString t = text.trimmed();
    const qsizetype open = t.lastIndexOf(u'<');
    const qsizetype close = t.lastIndexOf(u'>');
    if (open >= 0 && close > open) {
        address = t.mid(open + 1, close - open - 1).trimmed();
        name = t.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
    } else {
        address = t;
        name.clear();
    }
}

// A recipient field's text for a header: every address it holds, checked and formatted.
QByteArray headerAddressText(const QString &text, const QString &fieldCaption) {
    // A line break is refused here with the field's caption; ParseAddressField makes the other
    // checks.
    if (holdsLineBreak(text))
        throw platform::Exception(QStringLiteral("Invalid address in the field %1").arg(fieldCaption));
    return FormatAddressList(ParseAddressField(text, fieldCaption));
}

// CRLF is turned into LF first so that it does not become two breaks; then a lone CR becomes LF,
// and every LF becomes CRLF: "a\r\nb\rc" gives "a\r\nb\r\nc".
QByteArray normalizedBody(const QString &body) {
    QString s = body;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s.toUtf8();
}

QString attachmentProblem(const QString &path, const QString &reason) {
    return QStringLiteral("Nie można odczytać załącznika „%1” (%2). Wiadomość nie została wysłana.")
        .arg(path, reason);
}

QString attachmentChanged(const QString &path) {
    return QStringLiteral("Załącznik „%1” zmienił się w trakcie wysyłania. Wiadomość nie została "
                          "wysłana; wyślij ją ponownie.")
        .arg(path);
}

// The text part is always base64, so the body's bytes and long lines need no other treatment.
QByteArray textPartHeaders() {
    return "Content-Type: text/plain; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: base64\r\n";
}

} // namespace

// Printable ASCII without "=?" and no longer than 900 characters goes out as it stands; anything
// else becomes encoded words.
QByteArray EncodeHeaderText(const QString &text) {
    const QString line = oneLine(text);
    if (plainAscii(line) && !line.contains(QStringLiteral("=?")) && line.size() <= kMaxRawHeaderText)
        return line.toLatin1();
    return encodedWords(line);
}

QByteArray BareAddress(const QString &text) {
    QString name, address;
    splitAddress(text, name, address);
    return address.toUtf8();
}

// A line break is refused here rather than turned into a blank. A plain ASCII name without "=?" is
// quoted, and any other name is encoded.
QByteArray FormatAddress(const MailAddress &address) {
    if (holdsLineBreak(address.Name) || holdsLineBreak(address.Address))
        throw platform::Exception(QStringLiteral("Invalid address: line break"));
    const QByteArray bare = address.Address.trimmed().toUtf8();
    const QString name = address.Name.trimmed();
    if (name.isEmpty())
        return bare;
    const QByteArray shown =
        plainAscii(name) && !name.contains(QStringLiteral("=?")) ? quoted(name) : EncodeHeaderText(name);
    return shown + " <" + bare + ">";
}

QByteArray FormatAddressList(const QList<MailAddress> &addresses) {
    QByteArray out;
    for (const MailAddress &a : addresses) {
        // Each address after the first goes on its own folded line.
        if (!out.isEmpty())
            out += ",\r\n ";
        out += FormatAddress(a);
    }
    return out;
}

// Lines of 76 characters; the last line may be shorter; empty data gives an empty result.
QByteArray Base64Lines(const QByteArray &data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Must equal the length of Base64Lines, because m_size counts files by it. Example: 100 bytes give
// 34×4 = 136 characters, which make 2 lines, so 136 + 4 = 140. Zero bytes give 0.
qint64 Base64LinesSize(qint64 bytes) {
    const qint64 chars = (bytes + 2) / 3 * 4;
    return chars + (chars + 75) / 76 * 2;
}

// The extension is compared in lower case, so "A.JPG" gives image/jpeg; an unknown extension or
// none gives application/octet-stream.
QByteArray AttachmentType(const QString &fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"pdf")
        return "application/pdf";
    if (ext == u"zip")
        return "application/zip";
    if (ext == u"jpg" || ext == u"jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

QString ApplyNameTemplate(const QString &templ, const QString &albumName) {
    QString s = templ;
    // Case-sensitive, so "{Name}" is left alone.
    return s.replace(QStringLiteral("{name}"), albumName, Qt::CaseSensitive);
}

// To and Cc are formatted before any file is opened, so a bad address throws first; the empty-To
// check follows because Cc is also parsed.
MailMessageStream::MailMessageStream(const MailContent &content) {
    const QByteArray to = headerAddressText(content.To, SendToCaption());
    const QByteArray cc = headerAddressText(content.Cc, CopyToCaption());
    if (to.isEmpty())
        throw platform::Exception(Translate("KOM", "Wypełnij pole: [Wyślij do]"));

    // Open every file first: a file that cannot be read stops the message before any sending.
    std::vector<Piece> files;
    for (const QString &path : content.Attachments) {
        Piece p;
        p.file = std::make_unique<QFile>(path);
        // If an open fails, the files already held in `files` are destroyed, and so closed, as the
        // exception leaves the constructor.
        if (!p.file->open(QIODevice::ReadOnly))
            throw platform::Exception(attachmentProblem(path, p.file->errorString()));
        // The size at open time sets Size and is the length nextLines expects to read.
        p.fileSize = p.file->size();
        files.push_back(std::move(p));
    }

    // A set Date or Boundary lets a caller get the same output twice; otherwise the clock and a
    // new GUID are used.
    const QDateTime date = content.Date.isValid() ? content.Date : platform::Clock::Now();
    QString id = platform::NewGuidText();
    id.remove(u'{').remove(u'}');

    QByteArray m;
    m += "From: " + FormatAddress(content.From) + "\r\n";
    m += "To: " + to + "\r\n";
    if (!cc.isEmpty())
        m += "Cc: " + cc + "\r\n";
    m += "Subject: " + EncodeHeaderText(content.Subject) + "\r\n";
    m += "Date: " + rfcDate(date) + "\r\n";
    m += "Message-ID: <" + id.toLatin1() + "@" + content.MessageIdHost + ">\r\n";
    m += "MIME-Version: 1.0\r\n";

    const QByteArray body = Base64Lines(normalizedBody(content.Body));
    // m_size is the sum of the text pieces plus Base64LinesSize for each file.
    const auto addText = [this](const QByteArray &text) {
        Piece p;
        p.text = text;
        m_size += text.size();
        m_pieces.push_back(std::move(p));
    };
    // Without files the message is a single text piece, with no multipart.
    if (files.empty()) {
        addText(m + textPartHeaders() + "\r\n" + body);
        return;
    }
    const QByteArray boundary =
        content.Boundary.isEmpty() ? "=_vellumo_" + platform::NewGuidBytes().toHex() : content.Boundary;
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    // Preamble for readers without MIME support.
    m += "\r\nThis is a multi-part message in MIME format.\r\n";
    m += "\r\n--" + boundary + "\r\n" + textPartHeaders() + "\r\n" + body;
    // The pieces come out in this order: text, file, text, file, ..., closing text. The first text
    // also holds the main headers and the body part.
    for (Piece &f : files) {
        const QString name = QFileInfo(f.file->fileName()).fileName();
        // The base64 lines end in CRLF, and the delimiter adds its own CRLF before "--".
        m += "\r\n--" + boundary + "\r\n";
        m += "Content-Type: " + AttachmentType(name) + "; name=" + paramValue(name) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment" + extendedParam("filename", name) + "\r\n\r\n";
        addText(m);
        m.clear();
        m_size += Base64LinesSize(f.fileSize);
        m_pieces.push_back(std::move(f));
    }
    addText("\r\n--" + boundary + "--\r\n");
}

MailMessageStream::~MailMessageStream() = default;

std::int64_t MailMessageStream::Size() const {
    return m_size;
}

// Copies until the buffer is full or the message is finished, so it returns less than capacity
// only at the end, and 0 once everything has been read.
qsizetype MailMessageStream::Read(char *buffer, qsizetype capacity) {
    qsizetype done = 0;
    while (done < capacity) {
        if (m_outPos == m_out.size() && !refill())
            break;
        const qsizetype n = std::min(capacity - done, m_out.size() - m_outPos);
        std::memcpy(buffer + done, m_out.constData() + m_outPos, static_cast<size_t>(n));
        m_outPos += n;
        done += n;
    }
    return done;
}

// Drops the bytes already given out and fetches the next non-empty output. A file piece stays
// current until nextLines returns nothing. Returns false once all pieces are spent.
bool MailMessageStream::refill() {
    m_out.clear();
    m_outPos = 0;
    while (m_out.isEmpty() && m_next < m_pieces.size()) {
        Piece &p = m_pieces[m_next];
        if (p.file) {
            m_out = nextLines(p);
            if (m_out.isEmpty()) {
                // Closed, not destroyed: the file object goes with the stream, on the thread
                // that made it, though another thread may read the stream.
                p.file->close();
                ++m_next;
            }
        } else {
            // Moving the text out frees it once it has been given; an empty text piece is skipped
            // by the loop.
            m_out = std::exchange(p.text, {});
            ++m_next;
        }
    }
    return !m_out.isEmpty();
}

// The next base64 lines of an attachment; empty once it has been read whole.
QByteArray MailMessageStream::nextLines(Piece &piece) {
    // 57×1024 bytes make exactly 1024 lines of 76 characters. Chunk outputs therefore join into
    // the same lines as Base64Lines of the whole file, and Size stays exact.
    constexpr qint64 kChunk = 57 * 1024; // whole lines: 57 bytes make 76 characters
    const QString path = piece.file->fileName();
    const qint64 left = piece.fileSize - piece.fileRead;
    // After the expected bytes, one more read checks the end: a byte means the file grew, an error
    // is reported as unreadable, and true end gives the empty result.
    if (left == 0) {
        char extra = 0;
        const qint64 n = piece.file->read(&extra, 1);
        if (n < 0)
            throw platform::Exception(attachmentProblem(path, piece.file->errorString()));
        if (n > 0)
            throw platform::Exception(attachmentChanged(path));
        return {};
    }
    QByteArray raw(std::min(left, kChunk), Qt::Uninitialized);
    for (qsizetype got = 0; got < raw.size();) {
        const qint64 n = piece.file->read(raw.data() + got, raw.size() - got);
        if (n < 0)
            throw platform::Exception(attachmentProblem(path, piece.file->errorString()));
        // End of file before the expected bytes arrive means the file shrank.
        if (n == 0)
            throw platform::Exception(attachmentChanged(path));
        got += n;
    }
    piece.fileRead += raw.size();
    return Base64Lines(raw);
}

QByteArray BuildMailMessage(const MailContent &content) {
    MailMessageStream stream(content);
    // Read stops only when the buffer is full or the message is finished, so one Read of Size
    // bytes takes the whole message.
    QByteArray m(stream.Size(), Qt::Uninitialized);
    const qsizetype n = stream.Read(m.data(), m.size());
    m.truncate(n);
    return m;
}

} // namespace mail
