/*
 * Escapes album text for the HTML page, percent-encodes link parts and turns the description's
 * line breaks into "<BR>".
 */
#include "output/html/HtmlText.h"

#include <QUrl>

namespace html {

// Example: a<b & "c" becomes a&#60;b &#38; &#34;c&#34;.
QString EscapeHtml(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&#38;");
            break;
        case '<':
            out += QLatin1String("&#60;");
            break;
        case '>':
            out += QLatin1String("&#62;");
            break;
        case '"':
            out += QLatin1String("&#34;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString ReplaceHtmlEscaped(const QString &text, const QString &placeholder, const QString &value) {
    return QString(text).replace(placeholder, EscapeHtml(value), Qt::CaseSensitive);
}

// QUrl::toPercentEncoding keeps only letters, digits and - . _ ~, so "a b#.jpg" becomes
// "a%20b%23.jpg" and a "/" is encoded too.
QString UrlPathPart(const QString &name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString DescriptionHtml(const QString &description) {
    QString d = EscapeHtml(description.trimmed());
    // CR LF is replaced first; otherwise the CR and the LF would each become a "<BR>".
    d.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
    d.replace(QLatin1Char('\r'), QLatin1String("<BR>"));
    d.replace(QLatin1Char('\n'), QLatin1String("<BR>"));
    return d;
}

} // namespace html
