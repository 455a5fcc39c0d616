#pragma once
// Text helpers of the archive: the stored list formats, trimming, collation and date-time values.
#include <QDate>
#include <QString>
#include <QStringList>

namespace archive {

// Splits at `delimiter`, keeping empty tokens (a trailing delimiter gives a final empty token).
// A token that starts with a double quote runs to the matching closing quote, both removed, a
// doubled quote inside standing for one; text after the closing quote up to the next delimiter
// is a token of its own; without a closing quote the token runs to the end. Empty text: no tokens.
QStringList SplitDelimited(const QString &text, QChar delimiter);

// Removes leading and trailing blanks and control characters (every code unit up to U+0020).
QString TrimBlanks(const QString &text);

// The user locale's collation: < 0, 0 or > 0.
int CompareCaseSensitive(const QString &a, const QString &b);
int CompareCaseInsensitive(const QString &a, const QString &b);

// Date-time values count days since 30 December 1899, the time of day as the fraction.
QDate DateFromDateTimeValue(double value);
double DateTimeValueFromDate(const QDate &date);

} // namespace archive
