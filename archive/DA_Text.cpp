/*
 * Implements the archive text helpers: a quote-aware splitter for the stored delimited lists, a
 * trim of blanks and control characters, collation through per-thread collators rebuilt when the
 * default locale changes, and conversion between QDate and whole-day counts from a fixed day zero.
 */
#include "archive/DA_Text.h"

#include <QCollator>
#include <QLocale>
#include <cmath>

namespace archive {

// Example with ',': the text a,"b""c", gives a, b"c and a final empty token, and a leading
// delimiter gives a first empty token.
QStringList SplitDelimited(const QString &text, QChar delimiter) {
    QStringList tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool lastWasDelimiter = false;
    while (i < n) {
        QString token;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        token += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i; // closing quote
                    break;
                }
                token += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i) != delimiter)
                ++i;
            token = text.mid(start, i - start);
        }
        tokens << token;
        lastWasDelimiter = false;
        // After a closing quote i may rest on ordinary text, which is then read as the next token
        // on the next pass.
        if (i < n && text.at(i) == delimiter) {
            lastWasDelimiter = true;
            ++i;
        }
    }
    // Each token clears the flag, so it survives only when the text ends in a delimiter.
    if (lastWasDelimiter)
        tokens << QString();
    return tokens;
}

QString TrimBlanks(const QString &text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

namespace {
// One collator per case mode, remade when the default locale changes.
const QCollator &collator(Qt::CaseSensitivity cs) {
    // thread_local: each thread builds and keeps its own collators, so no collator is used by two
    // threads.
    static thread_local QCollator sensitive, insensitive;
    static thread_local QString sensitiveLocale, insensitiveLocale;
    QCollator &c = cs == Qt::CaseSensitive ? sensitive : insensitive;
    QString &name = cs == Qt::CaseSensitive ? sensitiveLocale : insensitiveLocale;
    const QLocale locale;
    // The empty-name test makes the first call in each thread build the collator.
    if (name != locale.bcp47Name() || name.isEmpty()) {
        c = QCollator(locale);
        c.setCaseSensitivity(cs);
        name = locale.bcp47Name();
    }
    return c;
}
} // namespace

int CompareCaseSensitive(const QString &a, const QString &b) {
    return collator(Qt::CaseSensitive).compare(a, b);
}
int CompareCaseInsensitive(const QString &a, const QString &b) {
    return collator(Qt::CaseInsensitive).compare(a, b);
}

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr long long kMsPerDay = 86400000LL;
} // namespace

// NaN, infinity and magnitudes beyond 3,000,000 give day zero. Rounding to milliseconds first lets
// a value a hair short of a whole day count as that day; then 2.5 gives 2 days, 1 January 1900,
// and -0.5 gives 0 days, day zero itself.
QDate DateFromDateTimeValue(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return kDayZero;
    const long long ms = std::llround(value * static_cast<double>(kMsPerDay));
    return kDayZero.addDays(ms / kMsPerDay); // the whole days, towards zero
}

double DateTimeValueFromDate(const QDate &date) {
    return static_cast<double>(kDayZero.daysTo(date));
}

} // namespace archive
