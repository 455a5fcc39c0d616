/*
 * Copies the text one character at a time: line breaks become lineBreak, tabs become spaces, and
 * other control characters are dropped.
 */
#include "platform/TypedText.h"

namespace platform {

QString TypedText(const QString &text, QStringView lineBreak) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // CR LF counts as one break: "a\r\nb" with " " gives "a b", not "a  b".
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += lineBreak;
        } else if (c == u'\t') {
            out += u' ';
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

} // namespace platform
