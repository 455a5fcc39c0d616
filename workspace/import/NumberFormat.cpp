#include "workspace/import/NumberFormat.h"

#include <QDate>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace import {
namespace {

struct FormatLetters {
    QString letters;      // the codes of the first section, in small letters
    bool elapsed = false; // [h], [mm], [ss]...: hours, minutes or seconds counted past a day
};

// The format code's first section, without quoted text, escaped characters and colours.
FormatLetters formatLetters(const QString &format) {
    FormatLetters out;
    QString &letters = out.letters;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = format.indexOf(u']', i);
            if (end < 0)
                break;
            const QString inside = format.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside[0]) &&
                inside.count(inside[0]) == inside.size()) {
                letters += inside;
                out.elapsed = true;
            }
            i = end;
        } else if (c == u';') {
            break;
        } else {
            letters += c.toLower();
        }
    }
    return out;
}

// General as Excel of another language names it ("Standard", "Ogólny", "Общий", "標準", "G/通用格式"):
// a code of letters alone, since other words in a format code are quoted. A Latin, Greek or Cyrillic
// letter that is no date or time code spells such a word; other scripts' letters (年, 月, 時, 년) stand
// as they are beside date and time codes, so a code of them is General only when it holds no such code.
bool generalInAnyLanguage(const QString &format) {
    const QString code = format.trimmed().toLower();
    if (code.isEmpty() || code.startsWith(QLatin1String("g/")))
        return true;
    bool word = false;
    bool dateOrTime = false;
    for (const char32_t c : code.toUcs4()) {
        if (!QChar::isLetter(c))
            return false;
        if (c < 0x80 && QLatin1String("ymdhsaepgb").contains(QLatin1Char(char(c)))) {
            dateOrTime = true;
            continue;
        }
        const QChar::Script script = QChar::script(c);
        word = word || script == QChar::Script_Latin || script == QChar::Script_Greek ||
               script == QChar::Script_Cyrillic;
    }
    return word || !dateOrTime;
}

// As Excel's General format shows a number: rounded to 15 significant digits; plain from 1E-9 up to
// 15 integer digits, else as "1.5E-10" or "3.10101195608231E+17".
QString numberText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value); // [-]d.dddddddddddddde[+-]x
    const QByteArray spelled(buffer);
    const bool negative = spelled.startsWith('-');
    const qsizetype mark = spelled.indexOf('e');
    QByteArray digits = spelled.mid(negative ? 1 : 0, mark - (negative ? 1 : 0));
    digits.remove(1, 1); // the point
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int exponent = spelled.mid(mark + 1).toInt();
    QByteArray text = negative ? "-" : "";
    if (exponent >= 15 || exponent < -9) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += '.' + digits.mid(1);
        text += (exponent < 0 ? "E-" : "E+") + QByteArray::number(std::abs(exponent)).rightJustified(2, '0');
    } else if (exponent < 0) {
        text += "0." + QByteArray(-exponent - 1, '0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text += digits + QByteArray(exponent + 1 - digits.size(), '0');
    } else {
        text += digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
    }
    return QString::fromLatin1(text);
}

} // namespace

QString NumberCellText(double value, const QString &format, bool date1904) {
    if (generalInAnyLanguage(format))
        return numberText(value);
    const FormatLetters codes = formatLetters(format);
    const QString &letters = codes.letters;
    const bool time = codes.elapsed || letters.contains(u'h') || letters.contains(u's');
    const bool date = letters.contains(u'd') || letters.contains(u'y') || (letters.contains(u'm') && !time);
    // Day numbers Excel can show: from its epoch up to the year 9999.
    if ((!date && !time) || !std::isfinite(value) || value < 0 || value >= 2958466)
        return numberText(value);
    qint64 days = static_cast<qint64>(std::floor(value));
    qint64 seconds = std::llround((value - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QString text;
    if (date) {
        if (date1904)
            text = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
        else if (days >= 61)
            text = QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
        else if (days == 60)
            text = QStringLiteral("1900-02-29"); // a day Excel counts that never was
        else
            text = QDate(1899, 12, 31).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (time) {
        // Elapsed time ([h]:mm, [mm]:ss, [s]) counts the days' hours too.
        const qint64 hours = seconds / 3600 + (codes.elapsed && !date ? days * 24 : 0);
        const QString clock = QStringLiteral("%1:%2:%3")
                                  .arg(hours, 2, 10, QLatin1Char('0'))
                                  .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        text = text.isEmpty() ? clock : text + u' ' + clock;
    }
    return text;
}

} // namespace import
