#pragma once
// Text put into the HTML album's page. Every text from the album goes through here: escaped for
// HTML text and attribute values, and file names made safe for a link.
#include <QString>

namespace html {

// & < > " and ' as numeric character references; anything else as it is.
QString EscapeHtml(const QString &text);

// Every occurrence of the placeholder (case-sensitive) replaced by the escaped value.
QString ReplaceHtmlEscaped(const QString &text, const QString &placeholder, const QString &value);

// One part of a relative link (a folder or file name), percent-encoded as UTF-8 so that
// characters such as '#', '?', '%' or blanks in a name still lead to the file.
QString UrlPathPart(const QString &name);

// The album description for the page: trimmed, escaped, each line break (CR LF, CR or LF) as "<BR>".
QString DescriptionHtml(const QString &description);

} // namespace html
