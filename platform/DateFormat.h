#pragma once
// The program-wide short date format (day-month-year with "-" once the main window has set it).
#include <QDate>
#include <QString>

namespace platform {

// Sets the separator and a format written with d, m and y ("dd/mm/yyyy"); "/" in the format stands
// for the separator.
void SetShortDateFormat(QChar separator, const QString &format);
// The date in the short date format (the locale's short format until one is set).
QString FormatShortDate(const QDate &date);

} // namespace platform
