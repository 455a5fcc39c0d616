/*
 * Turns the text of a recipient field into addresses. SplitAddressField cuts the text into entries
 * at commas and semicolons outside quotes and angle brackets. ParseAddress finds the bracketed
 * part of an entry and reads the display name before it. checkAddress then checks the local part
 * (dot-atoms or one quoted string) and the domain (ASCII labels after IDNA conversion, or a
 * bracketed literal). ParseAddressField throws a translated message that names the first entry it
 * cannot use.
 */
#include "output/mail/AddressField.h"

#include "lang/Lang_admin.h"
#include "platform/Exception.h"

#include <QUrl>

#include <algorithm>

namespace mail {

namespace {

// Length limits in characters; every checked part is ASCII by then, so characters equal bytes.
constexpr qsizetype kMaxLocalPart = 64;
constexpr qsizetype kMaxDomain = 253;
constexpr qsizetype kMaxLabel = 63;
constexpr qsizetype kMaxAddress = 254;

bool isAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isPrintableAscii(char16_t u) {
    return u >= 0x20 && u <= 0x7E;
}

// The characters of an unquoted local part besides letters and digits (RFC 5322 atext).
bool isAtext(char16_t u) {
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    // The u < 0x80 test comes before the cast: static_cast<char>(0x0121) would give 0x21, '!', and
    // let a non-ASCII character through.
    return u < 0x80 && QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(static_cast<char>(u));
}

// A whole quoted string ("..." with backslash escapes); `inner` gets its text unescaped.
bool readQuoted(const QString &text, QString &inner) {
    // A backslash cannot escape the closing quote. For "a\" (4 characters) the backslash sits at i
    // = 2 and i + 2 = 4 reaches the size, so the text is refused. Control characters are refused
    // even when escaped.
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return false;
    inner.clear();
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        char16_t u = text.at(i).unicode();
        if (u == u'"')
            return false;
        if (u == u'\\') {
            if (i + 2 >= text.size())
                return false;
            u = text.at(++i).unicode();
        }
        if (u < 0x20 || u == 0x7F)
            return false;
        inner += QChar(u);
    }
    return true;
}

// In the dot form an empty atom means a leading, trailing or doubled dot: "a..b" splits into "a",
// "", "b" and is refused.
bool validLocalPart(const QString &local) {
    if (local.isEmpty() || local.size() > kMaxLocalPart)
        return false;
    if (local.front() == u'"') {
        QString inner;
        return readQuoted(local, inner) && std::all_of(local.cbegin(), local.cend(),
                                                       [](QChar c) { return isPrintableAscii(c.unicode()); });
    }
    const QStringList atoms = local.split(u'.');
    return std::all_of(atoms.cbegin(), atoms.cend(), [](const QString &atom) {
        return !atom.isEmpty() &&
               std::all_of(atom.cbegin(), atom.cend(), [](QChar c) { return isAtext(c.unicode()); });
    });
}

// The domain in ASCII (IDNA) form, or empty when it is none.
QString asciiDomain(const QString &domain) {
    // The literal's content is checked only for printable characters other than [ ] and \, and the
    // domain is returned as it was typed.
    if (domain.startsWith(u'[')) {
        // An address literal such as [192.0.2.1].
        const bool ok = domain.size() > 2 && domain.endsWith(u']') &&
                        std::all_of(domain.cbegin() + 1, domain.cend() - 1, [](QChar c) {
                            const char16_t u = c.unicode();
                            return u >= 0x21 && u <= 0x7E && u != '[' && u != ']' && u != '\\';
                        });
        return ok ? domain : QString();
    }
    // A domain with other letters goes through QUrl::toAce; an empty result means it cannot be
    // converted, and it is refused below.
    const QString ascii = isAscii(domain) ? domain : QString::fromLatin1(QUrl::toAce(domain));
    // The length is checked on the ASCII form, which can be longer than what was typed.
    if (ascii.isEmpty() || ascii.size() > kMaxDomain)
        return {};
    const QStringList labels = ascii.split(u'.');
    const bool ok = std::all_of(labels.cbegin(), labels.cend(), [](const QString &label) {
        // Each label holds letters, digits and hyphens, 1 to 63 long, and does not start or end
        // with a hyphen. A trailing dot ("example.com.") leaves an empty last label and is
        // refused.
        if (label.isEmpty() || label.size() > kMaxLabel || label.front() == u'-' || label.back() == u'-')
            return false;
        return std::all_of(label.cbegin(), label.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        });
    });
    return ok ? ascii : QString();
}

AddressProblem checkAddress(const QString &spec, QString &bare) {
    // The last "@" is used, so an "@" inside a quoted local part stays there: "\"a@b\"@c.org"
    // splits into "\"a@b\"" and "c.org".
    const qsizetype at = spec.lastIndexOf(u'@');
    if (at < 0)
        return AddressProblem::Malformed;
    const QString local = spec.left(at);
    // Non-ASCII letters are checked before validity so that this case gets its own message.
    if (!isAscii(local))
        return AddressProblem::LocalPartNotAscii;
    const QString domain = asciiDomain(spec.mid(at + 1));
    if (!validLocalPart(local) || domain.isEmpty())
        return AddressProblem::Malformed;
    // The whole address is rebuilt with the ASCII domain, and the 254 limit is measured on that
    // form.
    bare = local + u'@' + domain;
    return bare.size() <= kMaxAddress ? AddressProblem::None : AddressProblem::Malformed;
}

// The display part before "<": empty, a whole quoted string, or plain text without quotes.
bool readDisplayName(const QString &text, QString &name) {
    // A quoted name is returned unescaped. A plain name must not contain quotes, '>' or control
    // characters; an empty name is accepted.
    if (text.startsWith(u'"'))
        return readQuoted(text, name);
    if (text.contains(u'"') || text.contains(u'>'))
        return false;
    name = text;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// Position of the first "<" outside double quotes, or -1.
qsizetype openingBracket(const QString &text) {
    // Inside quotes a backslash skips the next character, so an escaped quote does not end the
    // quoted text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            return i;
    }
    return -1;
}

// The text is translated first; the placeholders are filled in afterwards.
QString fieldMessage(const char *text, const QString &entry, const QString &fieldCaption) {
    return Translate(QStringLiteral("KOM"), QString::fromUtf8(text))
        .replace(QStringLiteral("#ADDRESS#"), entry)
        .replace(QStringLiteral("#FIELD#"), fieldCaption);
}

} // namespace

QString SendToCaption() {
    return QStringLiteral("Wyślij do");
}

QString CopyToCaption() {
    return QStringLiteral("Kopia do");
}

QStringList SplitAddressField(const QString &text) {
    QStringList entries;
    QString current;
    bool quoted = false;
    bool inBrackets = false;
    const auto finish = [&] {
        const QString entry = current.trimmed();
        if (!entry.isEmpty())
            entries << entry;
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // An escape keeps both the backslash and the escaped character, so readQuoted can unescape
        // it later. A backslash at the very end stays as a plain character.
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (c == u'"' && !inBrackets)
            quoted = !quoted;
        else if (!quoted && c == u'<')
            inBrackets = true;
        else if (!quoted && c == u'>')
            inBrackets = false;
        else if (!quoted && !inBrackets && (c == u',' || c == u';')) {
            finish();
            continue;
        }
        current += c;
    }
    finish();
    return entries;
}

AddressProblem ParseAddress(const QString &entry, MailAddress &out) {
    const QString text = entry.trimmed();
    QString name;
    QString spec = text;
    const qsizetype open = openingBracket(text);
    if (open >= 0) {
        // The entry must end with the closing bracket, so any text after "...>" is refused.
        if (!text.endsWith(u'>'))
            return AddressProblem::Malformed;
        spec = text.mid(open + 1, text.size() - open - 2).trimmed();
        // A second bracket, as in "<<a@b>>", makes the entry malformed.
        if (spec.contains(u'<') || spec.contains(u'>') || !readDisplayName(text.left(open).trimmed(), name))
            return AddressProblem::Malformed;
    } else if (text.contains(u'>')) {
        return AddressProblem::Malformed;
    }
    QString bare;
    const AddressProblem problem = checkAddress(spec, bare);
    if (problem == AddressProblem::None)
        out = {name, bare};
    return problem;
}

// The first bad entry throws, and addresses already read are dropped. An empty field gives an
// empty list, not an error.
QList<MailAddress> ParseAddressField(const QString &text, const QString &fieldCaption) {
    QList<MailAddress> addresses;
    for (const QString &entry : SplitAddressField(text)) {
        MailAddress address;
        switch (ParseAddress(entry, address)) {
        case AddressProblem::None:
            addresses << address;
            break;
        case AddressProblem::LocalPartNotAscii:
            throw platform::Exception(fieldMessage(
                "Adresu „#ADDRESS#” z pola [#FIELD#] nie można użyć: część adresu przed znakiem @ może "
                "zawierać tylko znaki ASCII, bez polskich liter. Nic nie zostało wysłane.",
                entry, fieldCaption));
        case AddressProblem::Malformed:
            throw platform::Exception(fieldMessage(
                "„#ADDRESS#” z pola [#FIELD#] nie jest poprawnym adresem e-mail. Kilka adresów oddziel "
                "przecinkami lub średnikami, np.: Ola <ola@example.com>, \"Nowak, Jan\" <jan@example.com>. "
                "Nic nie zostało wysłane.",
                entry, fieldCaption));
        }
    }
    return addresses;
}

} // namespace mail
