/*
 * Formats numbers, colours, dates, strings and names as the byte text written into the file.
 * Numbers go through std::to_chars, so no locale changes the decimal separator. Decimal output
 * passes through fixedText, which trims trailing zeros and turns a negative zero into 0. Dates,
 * escapes and hex each have a writing function and a reading one.
 */
#include "pdf/objects/PdfTypes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace pdf {
namespace {

QByteArray fixedText(double value, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QByteArray text(buf, static_cast<qsizetype>(r.ptr - buf));
    // Trimming only when a point is present keeps the zeros of whole numbers: 100 stays 100, while
    // 2.500 becomes 2.5 and 3.000 becomes 3.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A small negative value such as -0.00001 at four decimals gives -0.0000, which trims to -0
    // and is written as 0.
    if (text == "-0")
        text = "0";
    return text;
}

QByteArray twoDigits(int v) {
    QByteArray t = IntToText(v);
    // Pads to two digits, so 7 becomes 07.
    return t.size() < 2 ? "0" + t : t;
}

} // namespace

QByteArray IntToText(std::int64_t value) {
    // 24 bytes hold the longest int64 text, 20 characters with the sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, static_cast<qsizetype>(r.ptr - buf));
}

QByteArray SingleToText(float v) {
    if (!std::isfinite(v))
        return "0";
    // Every single-precision value from 2^24 up is whole; they need no digit search.
    if (std::fabs(v) >= 2147483648.0f)
        return fixedText(static_cast<double>(v), 0);
    // Past the check above, the magnitude is below 2^31, so the cast to int32 cannot overflow.
    const std::int32_t whole = static_cast<std::int32_t>(v); // toward zero
    if (static_cast<float>(whole) == v)
        return IntToText(whole);
    int digits = 1;
    // The fraction is shifted one decimal at a time until it is whole, and digits counts the
    // places. For 1.5, f is 5 at once, so digits is 1 and the text is 1.5.
    float f = (v - static_cast<float>(whole)) * 10.0f;
    // Bounded: a single-precision value becomes whole after at most ~50 decimal shifts.
    while (f != std::nearbyint(f) && digits < 64) {
        ++digits;
        f = f * 10.0f;
    }
    const double fraction = std::fabs(std::nearbyint(static_cast<double>(f)));
    // Rounding may carry into the whole part (0.99999997 is one, not "0.10").
    if (fraction >= std::pow(10.0, digits)) {
        const std::int64_t carried = static_cast<std::int64_t>(whole) + (v < 0 ? -1 : 1);
        return IntToText(carried);
    }
    QByteArray frac = fixedText(fraction, 0);
    // Leading zeros of the fraction are restored: 2.0625 gives fraction 625 with four digits,
    // written 0625.
    while (frac.size() < digits)
        frac.prepend('0');
    QByteArray text;
    // A value between -1 and 0 truncates to whole 0, which has no sign, so the minus is added
    // here: -0.5 gives -0.5 rather than 0.5.
    if (v < 0 && whole == 0)
        text += '-';
    text += IntToText(whole);
    text += '.';
    text += frac;
    return text;
}

QByteArray ShortestRealText(double value) {
    if (!std::isfinite(value))
        return "0";
    // The fixed form of the largest and smallest doubles takes some 330 characters.
    char buf[400];
    // to_chars in fixed format with no precision is what yields the shortest round-trip digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QByteArray text(buf, static_cast<qsizetype>(r.ptr - buf));
    if (text == "-0")
        text = "0";
    return text;
}

QByteArray _FloatToStrR(double x) {
    if (!std::isfinite(x))
        return "0";
    // Rounds half up at hundredths: 0.125 gives 12.5 + 0.5 = 13, so 0.13; -0.125 gives -12.5 + 0.5
    // = -12, so -0.12.
    const double rounded = std::floor(x * 100.0 + 0.5) / 100.0;
    // Catching zero here stops tiny negatives from printing as -0; an overflow in x * 100 also
    // ends up as 0.
    if (rounded == 0.0 || !std::isfinite(rounded))
        return "0";
    return fixedText(rounded, 2);
}

QByteArray _CutFloat(double x) {
    if (!std::isfinite(x))
        return "0";
    return fixedText(x, 4);
}

QByteArray _ColorToStrR(TColor color) {
    if (color < 1)
        color = 0;
    // Red is the low byte: 0x0000FF gives 1 0 0, and 0x008000 gives 0 0.5 0, since 128/255 rounds
    // to 0.5.
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return _FloatToStrR(r / 255.0) + ' ' + _FloatToStrR(g / 255.0) + ' ' + _FloatToStrR(b / 255.0);
}

QByteArray _DateTimeToPdfDate(const QDateTime &when) {
    const QDate d = when.date();
    const QTime t = when.time();
    QByteArray year = IntToText(d.year());
    // Years below 1000 are padded to four digits, so 999 becomes 0999.
    while (year.size() < 4)
        year.prepend('0');
    return "D:" + year + twoDigits(d.month()) + twoDigits(d.day()) + twoDigits(t.hour()) +
           twoDigits(t.minute()) + twoDigits(t.second());
}

QDateTime _PdfDateToDateTime(const QByteArray &text) {
    // Only the full 16-character form, D: plus fourteen digits, is accepted; shorter forms with
    // fewer fields give an invalid date-time.
    if (text.size() != 16 || !text.startsWith("D:"))
        return {};
    auto num = [&](int from, int len, bool &ok) {
        int v = 0;
        auto r = std::from_chars(text.constData() + from, text.constData() + from + len, v);
        // A field must fill its whole span with parsed digits, else ok turns false; once false it
        // stays false for the later fields.
        ok = ok && r.ec == std::errc() && r.ptr == text.constData() + from + len;
        return v;
    };
    bool ok = true;
    QDate d(num(2, 4, ok), num(6, 2, ok), num(8, 2, ok));
    QTime t(num(10, 2, ok), num(12, 2, ok), num(14, 2, ok));
    if (!ok || !d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QByteArray _EscapeText(const QByteArray &s) {
    QByteArray out;
    // The eight spare bytes cover a few escapes before the array must grow.
    out.reserve(s.size() + 8);
    for (char c : s) {
        switch (c) {
        case '(':
            out += "\\(";
            break;
        case ')':
            out += "\\)";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray _UnEscapeText(const QByteArray &s) {
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A backslash at the very end, or one followed by any other byte, is copied as it is, and
        // the next byte is handled on its own.
        if (c == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            char produced = 0;
            switch (n) {
            case '(':
                produced = '(';
                break;
            case ')':
                produced = ')';
                break;
            case '\\':
                produced = '\\';
                break;
            case 'r':
                produced = '\r';
                break;
            case 'n':
                produced = '\n';
                break;
            case 't':
                produced = '\t';
                break;
            case 'b':
                produced = '\b';
                break;
            case 'f':
                produced = '\f';
                break;
            default:
                break;
            }
            if (produced) {
                out += produced;
                // Skipping the escaped byte stops it from starting another escape: backslash,
                // backslash, n gives one backslash followed by n, not a backslash and a line feed.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QByteArray _StrToHex(const QByteArray &s) {
    return s.toHex().toUpper();
}

QByteArray HexToBytes(const QByteArray &hexDigits) {
    QByteArray digits;
    digits.reserve(hexDigits.size());
    for (char c : hexDigits)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // An odd digit count is completed with 0, so ABC reads as the bytes AB and C0.
    if (digits.size() % 2)
        digits += '0';
    return QByteArray::fromHex(digits);
}

bool IsPlainNameByte(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The range test comes first, so strchr never sees byte 0, which it would match against the
    // string terminator.
    return b > 0x20 && b < 0x7F && std::strchr("#()<>[]{}/%", b) == nullptr;
}

QByteArray NameToText(const QByteArray &name) {
    // Every byte is kept: trimming would let two distinct keys collide.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out("/");
    for (const char c : name) {
        if (IsPlainNameByte(c)) {
            out += c;
        } else {
            const unsigned char b = static_cast<unsigned char>(c);
            // Each escaped byte is written high nibble first; a space, 0x20, becomes #20.
            out += '#';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

QByteArray PdfTextString(const QString &text) {
    bool ascii = true;
    // Any code unit above 127 switches the whole string to UTF-16BE.
    for (QChar c : text)
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    QByteArray out("\xFE\xFF", 2);
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        // Each UTF-16 code unit is written high byte first; a surrogate pair passes through as its
        // two units.
        out += static_cast<char>(c.unicode() >> 8);
        out += static_cast<char>(c.unicode() & 0xFF);
    }
    return out;
}

} // namespace pdf
