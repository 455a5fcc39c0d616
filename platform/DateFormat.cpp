/*
 * Holds one program-wide Qt date pattern behind a mutex. SetShortDateFormat builds the pattern
 * from a d/m/y format and a separator. FormatShortDate uses it, or the locale's short format while
 * none is set.
 */
#include "platform/DateFormat.h"

#include <QLocale>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QString g_qtFormat; // empty: the locale's short format
} // namespace

void SetShortDateFormat(QChar separator, const QString &format) {
    QString qt;
    for (QChar c : format) {
        // '/' becomes the separator, and a single quote is doubled so that Qt reads it literally.
        // The letters d, m and y in either case become Qt's d, M and y, and any other character is
        // quoted. For example, "dd/mm/yyyy" with '-' gives "dd-MM-yyyy".
        if (c == '/')
            qt += separator == '\'' ? QStringLiteral("''") : QString(separator);
        else if (c == 'm' || c == 'M')
            qt += 'M';
        else if (c == 'd' || c == 'D')
            qt += 'd';
        else if (c == 'y' || c == 'Y')
            qt += 'y';
        else
            qt += QStringLiteral("'") + c + QStringLiteral("'");
    }
    std::lock_guard lock(g_mutex);
    // Setting an empty format returns FormatShortDate to the locale's short format.
    g_qtFormat = qt;
}

QString FormatShortDate(const QDate &date) {
    QString f;
    {
        std::lock_guard lock(g_mutex);
        // Copies the pattern under the lock, then formats outside it.
        f = g_qtFormat;
    }
    return f.isEmpty() ? QLocale().toString(date, QLocale::ShortFormat) : date.toString(f);
}

} // namespace platform
