#pragma once
// Value types and the locale-free value formatting shared by the serializer and the page operators.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace pdf {

// Number and generation of an indirect object.
struct TPdfObjectNumber {
    std::int32_t ObjectNumber = 0;
    std::int32_t GenerationNumber = 0;
    friend bool operator==(const TPdfObjectNumber &, const TPdfObjectNumber &) = default;
};

// A Delphi-style set over an enumeration whose ordinals are below 32.
template <class E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items) {
        for (E e : items)
            Include(e);
    }
    constexpr bool Has(E e) const { return (m_bits >> static_cast<unsigned>(e)) & 1u; }
    constexpr TEnumSet &Include(E e) {
        m_bits |= 1u << static_cast<unsigned>(e);
        return *this;
    }
    constexpr TEnumSet &Exclude(E e) {
        m_bits &= ~(1u << static_cast<unsigned>(e));
        return *this;
    }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr std::uint32_t Bits() const { return m_bits; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    std::uint32_t m_bits = 0;
};

// A colour with red in the low byte, green in the second and blue in the third (Windows COLORREF).
using TColor = std::int32_t;

// Decimal text of a whole number.
QByteArray IntToText(std::int64_t value);

// The text of a numeric object holding a single-precision value: exact digits of the stored value,
// "." as separator. NaN and infinities are written as 0.
QByteArray SingleToText(float value);

// The shortest decimal text, without exponent, that reads back as exactly this double; "." as
// separator, no trailing zeros. NaN and infinities are written as 0.
QByteArray ShortestRealText(double value);

// x rounded to hundredths (x * 100 + 0.5, rounded down, / 100), shortest text, "." as separator.
QByteArray _FloatToStrR(double x);
// At most four decimals, rounded, trailing zeros and a bare point dropped ("0.####").
QByteArray _CutFloat(double x);
// Three fractions "r g b"; a colour below 1 is black.
QByteArray _ColorToStrR(TColor color);
// "D:yyyymmddhhnnss" of a local date-time.
QByteArray _DateTimeToPdfDate(const QDateTime &when);
// "D:yyyymmddhhnnss" back to a date-time; an invalid QDateTime for text of another form.
QDateTime _PdfDateToDateTime(const QByteArray &text);
// Backslash escapes for ( ) \ CR LF TAB BS FF; every other byte stays.
QByteArray _EscapeText(const QByteArray &s);
// The reverse for the eight two-character escapes; other backslashes stay.
QByteArray _UnEscapeText(const QByteArray &s);
// Two upper-case hexadecimal digits per byte.
QByteArray _StrToHex(const QByteArray &s);
// The bytes of a hex string's digits (white space skipped, a last odd digit followed by 0).
QByteArray HexToBytes(const QByteArray &hexDigits);
// The value of one hexadecimal digit (either case), -1 for any other byte.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
// Whether a byte stands in a name as it is, without a #xx escape.
bool IsPlainNameByte(char c);
// The text of a name object: "/" in front, every byte kept, and '#', delimiters and bytes outside
// 0x21..0x7E written as #xx.
QByteArray NameToText(const QByteArray &name);
// A text string for the document information or outline: its bytes as they are when the text is
// ASCII, else UTF-16BE after the byte-order mark FE FF.
QByteArray PdfTextString(const QString &text);

} // namespace pdf
