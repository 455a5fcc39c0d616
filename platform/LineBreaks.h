#pragma once
// Texts are kept with CR LF line breaks (as the project and configuration files store them);
// Qt's text widgets work with LF.
#include <QString>

namespace platform {

inline QString CrLfToWidgetText(const QString &crlf) {
    QString s = crlf;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

inline QString WidgetTextToCrLf(const QString &text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

} // namespace platform
