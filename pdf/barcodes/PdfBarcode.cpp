/*
 * Turns Text into an element string for the selected symbology, one character per bar or space
 * naming its kind and width class, then measures it or draws it. MakeData first fixes the four
 * width classes from Modul and Ratio. For digit-only types it trims the text and rejects
 * non-digits, then hands off to one encoder per symbology. Several encoders rewrite m_text with
 * padding or a check digit. GetWidth sums element widths through OneBarProps. DrawBarcode saves
 * the canvas tools, paints every element as a turned polygon placed by turnFor, optionally adds
 * text or the symbology name, and restores the tools. Setters fire OnChange only on a real change.
 */
#include "pdf/barcodes/PdfBarcode.h"

#include "pdf/barcodes/BarcodeTables.h"
#include "platform/Exception.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace pdf {

namespace bt = barcodetables;

namespace {

const char *const kClassName = "TPdfBarcode";

platform::Exception error(const QString &text) {
    return platform::Exception(text);
}

// Delphi's Round: halves go to the even neighbour.
int roundInt(long double v) {
    // nearbyint follows the current floating-point rounding mode, so the behaviour holds under the
    // default to-nearest mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Width class n (0..3) becomes a space code '0'..'3' here, or a bar code '5'..'8' in bar(). Any
// other n yields a code that OneBarProps rejects.
char space(int n) {
    return static_cast<char>('0' + n);
}
char bar(int n) {
    return static_cast<char>('5' + n);
}

// Each of the five digits of a digit's pattern in a five-element table becomes `one` or `zero`.
QByteArray fiveElements(const char *const table[10], int digitValue, const char *one, const char *zero) {
    // Industrial 2 of 5, for example, passes "60" and "50", so each table digit becomes a wide or
    // narrow bar followed by a narrow space.
    QByteArray out;
    const char *p = table[digitValue];
    for (int j = 0; j < 5; ++j)
        out += p[j] == '1' ? one : zero;
    return out;
}

// Module counts 1..4 into element codes: bars at odd places (first, third, ...), spaces between.
QByteArray modules(const char *counts, bool barFirst = true) {
    QByteArray out;
    // A count minus '1' gives the class: counts "3211" bar-first give "7150", and space-first they
    // give "2605".
    for (int i = 0; counts[i]; ++i) {
        const int n = counts[i] - '1';
        out += ((i % 2 == 0) == barFirst) ? bar(n) : space(n);
    }
    return out;
}

// Narrow/wide flags ('0'/'1') into codes, bar first.
QByteArray wideNarrow(const char *flags) {
    QByteArray out;
    for (int i = 0; flags[i]; ++i) {
        // Only '1' selects the wide class; any other flag is narrow. For example, "10" gives "60".
        const int n = flags[i] == '1' ? 1 : 0;
        out += i % 2 == 0 ? bar(n) : space(n);
    }
    return out;
}

// The EAN/UPC sets: left odd (space first), right-hand (bar first), even = right-hand reversed.
QByteArray eanOdd(int d) {
    return modules(bt::EanLeftOdd[d], false);
}
QByteArray eanRight(int d) {
    return modules(bt::EanLeftOdd[d], true);
}
QByteArray eanEven(int d) {
    // The right-hand pattern starts with a bar, so reversing its four elements makes the even
    // pattern start with a space, like the odd set.
    QByteArray r = eanRight(d);
    std::reverse(r.begin(), r.end());
    return r;
}

int digit(char c) {
    return c - '0';
}

QByteArray setLen(const QByteArray &text, int length) {
    // Pads on the left with '0' and never truncates: "123" to length 5 gives "00123", while
    // "1234567" stays as it is.
    return text.size() >= length ? text : QByteArray(length - text.size(), '0') + text;
}

bool digitsOnly(int typ) {
    // For these types MakeData trims the text and throws on any non-digit, so their encoders can
    // call digit() without range checks.
    switch (typ) {
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode_2_5_matrix:
    case bcCode128C:
    case bcCodeMSI:
    case bcCodePostNet:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
    case bcCodeEAN128C:
        return true;
    default:
        return false;
    }
}

} // namespace

TPdfBarcode::TPdfBarcode() = default;

void TPdfBarcode::doChange() {
    // Assign copies OnChange but never calls this, so copying settings raises no notification.
    if (OnChange)
        OnChange(*this);
}

// Each generated setter assigns and notifies only when the new value differs, so setting the same
// value twice fires OnChange once.
#define VELLUMO_BARCODE_SETTER(Name, member, Type)                                                           \
    void TPdfBarcode::Set##Name(Type value) {                                                                \
        if (member != value) {                                                                               \
            member = value;                                                                                  \
            doChange();                                                                                      \
        }                                                                                                    \
    }
VELLUMO_BARCODE_SETTER(Typ, m_typ, int)
VELLUMO_BARCODE_SETTER(Text, m_text, const QByteArray &)
VELLUMO_BARCODE_SETTER(Left, m_left, int)
VELLUMO_BARCODE_SETTER(Top, m_top, int)
VELLUMO_BARCODE_SETTER(Height, m_height, int)
VELLUMO_BARCODE_SETTER(Ratio, m_ratio, double)
VELLUMO_BARCODE_SETTER(Checksum, m_checksum, bool)
VELLUMO_BARCODE_SETTER(CheckSumMethod, m_checkSumMethod, TPdfCheckSumMethod)
VELLUMO_BARCODE_SETTER(Angle, m_angle, double)
VELLUMO_BARCODE_SETTER(ShowText, m_showText, TPdfBarcodeOption)
VELLUMO_BARCODE_SETTER(ShowTextPosition, m_showTextPosition, TPdfShowTextPosition)
VELLUMO_BARCODE_SETTER(Color, m_color, TColor)
VELLUMO_BARCODE_SETTER(ColorBar, m_colorBar, TColor)
#undef VELLUMO_BARCODE_SETTER

void TPdfBarcode::SetModul(int value) {
    // Values outside 1..49 are ignored without notice, and so is an unchanged value.
    if (value >= 1 && value < 50 && value != m_modul) {
        m_modul = value;
        doChange();
    }
}

// Every setting, including OnChange, is copied directly without notification. ShowTextFont and the
// computed widths are not copied.
void TPdfBarcode::Assign(const TPdfBarcode &s) {
    m_typ = s.m_typ;
    m_text = s.m_text;
    m_left = s.m_left;
    m_top = s.m_top;
    m_height = s.m_height;
    m_modul = s.m_modul;
    m_ratio = s.m_ratio;
    m_checksum = s.m_checksum;
    m_checkSumMethod = s.m_checkSumMethod;
    m_angle = s.m_angle;
    m_showText = s.m_showText;
    m_showTextPosition = s.m_showTextPosition;
    m_color = s.m_color;
    m_colorBar = s.m_colorBar;
    OnChange = s.OnChange;
}

QString TPdfBarcode::GetTypText() const {
    static const char *const names[] = {"2_5_interleaved",
                                        "2_5_industrial",
                                        "2_5_matrix",
                                        "Code39",
                                        "Code39 Extended",
                                        "Code128A",
                                        "Code128B",
                                        "Code128C",
                                        "Code93",
                                        "Code93 Extended",
                                        "MSI",
                                        "PostNet",
                                        "Codebar",
                                        "EAN8",
                                        "EAN13",
                                        "UPC_A",
                                        "UPC_E0",
                                        "UPC_E1",
                                        "UPC Supp2",
                                        "UPC Supp5",
                                        "EAN128A",
                                        "EAN128B",
                                        "EAN128C"};
    // The names are indexed by m_typ; any value outside 0..22 gives an empty string.
    return m_typ >= 0 && m_typ <= 22 ? QString::fromLatin1(names[m_typ]) : QString();
}

QByteArray TPdfBarcode::CheckSumModulo10(const QByteArray &text) {
    int sum = 0;
    bool three = true; // the rightmost digit weighs 3
    // Non-digits are skipped in the weighting but stay in the returned text. Example "123": 3·3 +
    // 2·1 + 1·3 = 14, and (10 − 4) % 10 = 6, giving "1236". The outer % 10 turns a sum like 20
    // into check digit 0, not 10.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            continue;
        sum += digit(c) * (three ? 3 : 1);
        three = !three;
    }
    return text + static_cast<char>('0' + (10 - sum % 10) % 10);
}

QByteArray TPdfBarcode::DoCheckSumming(const QByteArray &text) const {
    // Any method other than csmModulo10 returns the text unchanged, so callers that expect an
    // extra digit see the original length.
    return m_checkSumMethod == csmModulo10 ? CheckSumModulo10(text) : text;
}

void TPdfBarcode::makeModules() {
    // Clamping goes through SetRatio, so a corrected Ratio is stored and fires OnChange.
    const auto clamp = [&](double lo, double hi) {
        if (m_ratio < lo)
            SetRatio(lo);
        if (m_ratio > hi)
            SetRatio(hi);
    };
    switch (m_typ) {
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode39:
    case bcCode39Extended:
    case bcCodeCodabar:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
        clamp(2.0, 3.0);
        break;
    case bcCode_2_5_matrix:
        clamp(2.25, 3.0);
        break;
    default:
        break;
    }
    // The classes are Modul, round(Modul·Ratio), 1.5 times and 2 times that (integer division).
    // Modul 2 with Ratio 2.25 gives 4.5, which rounds to 4, so the widths are 2, 4, 6 and 8. Only
    // at Ratio 2.0 do the classes equal 1, 2, 3 and 4 modules, as the module-count tables assume.
    const int w1 = roundInt(static_cast<long double>(m_modul) * m_ratio);
    m_widths = {static_cast<std::uint8_t>(m_modul), static_cast<std::uint8_t>(w1),
                static_cast<std::uint8_t>(w1 * 3 / 2), static_cast<std::uint8_t>(w1 * 2)};
}

// The code selects a width class and a kind: '7' gives m_widths[2] as a black bar. The widths are
// those of the last makeModules call, which MakeData makes.
std::pair<int, TPdfBarLineType> TPdfBarcode::OneBarProps(char code) const {
    if (code >= '0' && code <= '3')
        return {m_widths[static_cast<std::size_t>(code - '0')], white};
    if (code >= '5' && code <= '8')
        return {m_widths[static_cast<std::size_t>(code - '5')], black};
    if (code >= 'A' && code <= 'D')
        return {m_widths[static_cast<std::size_t>(code - 'A')], black_half};
    throw error(QStringLiteral("%1: internal Error").arg(kClassName));
}

QByteArray TPdfBarcode::MakeData() {
    makeModules();
    if (digitsOnly(m_typ)) {
        // Bytes below 33, meaning controls and the space, are trimmed from both ends and the
        // trimmed text is stored back. Empty text passes the digit check.
        qsizetype b = 0, e = m_text.size();
        while (b < e && static_cast<unsigned char>(m_text[b]) < 33)
            ++b;
        while (e > b && static_cast<unsigned char>(m_text[e - 1]) < 33)
            --e;
        m_text = m_text.mid(b, e - b);
        for (char c : m_text)
            if (c < '0' || c > '9')
                throw error(QStringLiteral("Barcode must be numeric"));
    }
    switch (m_typ) {
    case bcCode_2_5_interleaved:
        return code25Interleaved();
    case bcCode_2_5_industrial:
        return code25Industrial();
    case bcCode_2_5_matrix:
        return code25Matrix();
    case bcCode39:
        return code39(m_text);
    case bcCode39Extended:
        return code39Extended();
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
        return code128();
    case bcCode93:
        return code93(m_text);
    case bcCode93Extended:
        return code93Extended();
    case bcCodeMSI:
        return codeMSI();
    case bcCodePostNet:
        return codePostNet();
    case bcCodeCodabar:
        return codeCodabar();
    case bcCodeEAN8:
        return codeEAN8();
    case bcCodeEAN13:
        return codeEAN13();
    case bcCodeUPC_A:
        return codeUPCA();
    case bcCodeUPC_E0:
        return codeUPCE(false);
    case bcCodeUPC_E1:
        return codeUPCE(true);
    case bcCodeUPC_Supp2:
        return codeSupp2();
    case bcCodeUPC_Supp5:
        return codeSupp5();
    default:
        throw error(QStringLiteral("%1: wrong BarcodeType").arg(kClassName));
    }
}

// --- 2 of 5 ---------------------------------------------------------------------------------------

QByteArray TPdfBarcode::code25Interleaved() const {
    // Digits are taken in pairs: the first digit's five elements become bar widths and the second
    // digit's become the spaces between them. An odd last digit is left out.
    QByteArray out = "5050";
    for (qsizetype i = 0; i + 1 < m_text.size(); i += 2) {
        const char *a = bt::TwoOfFive[digit(m_text[i])];
        const char *b = bt::TwoOfFive[digit(m_text[i + 1])];
        for (int j = 0; j < 5; ++j) {
            out += bar(a[j] == '1' ? 1 : 0);
            out += space(b[j] == '1' ? 1 : 0);
        }
    }
    return out + "605";
}

QByteArray TPdfBarcode::code25Industrial() const {
    // Only the bars carry data here; every bar is followed by a narrow space, and the start and
    // stop patterns frame the digits.
    QByteArray out = "606050";
    for (char c : m_text)
        out += fiveElements(bt::TwoOfFive, digit(c), "60", "50");
    return out + "605060";
}

QByteArray TPdfBarcode::code25Matrix() const {
    QByteArray out = "705050";
    for (char c : m_text) {
        const char *p = bt::TwoOfFive[digit(c)];
        // Inside one digit the five elements alternate bar and space, and the appended '0' is the
        // narrow gap before the next digit.
        for (int j = 0; j < 5; ++j) {
            const int n = p[j] == '1' ? 1 : 0;
            out += j % 2 == 0 ? bar(n) : space(n);
        }
        out += '0';
    }
    return out + "70505";
}

// --- Code 39 --------------------------------------------------------------------------------------

QByteArray TPdfBarcode::code39(const QByteArray &text) const {
    const auto index = [](char c) {
        // strchr would match the terminator for '\0', hence the guard that maps it to "not found".
        const char *p = c ? std::strchr(bt::Code39Chars, c) : nullptr;
        return p ? static_cast<int>(p - bt::Code39Chars) : -1;
    };
    // Each character is followed by a narrow inter-character gap, but the final stop character is
    // not.
    QByteArray out = wideNarrow(bt::Code39[43]) + '0';
    int sum = 0;
    for (char c : text) {
        const int i = index(c);
        if (i < 0 || i == 43)
            continue; // not in the table (or a second start character): left out
        out += wideNarrow(bt::Code39[i]) + '0';
        sum += i;
    }
    if (m_checksum)
        out += wideNarrow(bt::Code39[sum % 43]) + '0';
    return out + wideNarrow(bt::Code39[43]);
}

QByteArray TPdfBarcode::code39Extended() {
    QByteArray mapped;
    // Bytes of 128 and above are dropped. The check character is computed over the mapped
    // characters, and m_text is left unchanged.
    for (char c : m_text)
        if (static_cast<unsigned char>(c) < 128)
            mapped += bt::FullAscii[static_cast<unsigned char>(c)];
    return code39(mapped);
}

// --- Code 93 --------------------------------------------------------------------------------------

QByteArray TPdfBarcode::code93(const QByteArray &text) const {
    std::vector<int> values;
    for (char c : text) {
        const char *p = c ? std::strchr(bt::Code93Chars, c) : nullptr;
        if (!p)
            throw error(
                QStringLiteral("%1:Code93 bad Data <%2>").arg(kClassName, QString::fromLatin1(m_text)));
        values.push_back(static_cast<int>(p - bt::Code93Chars));
    }
    QByteArray out = modules(bt::Code93Start);
    for (int v : values)
        out += modules(bt::Code93[v]);
    // C over the data from the right with weights 1..20; K with 2..15 and C as weight 1.
    int cSum = 0, kSum = 0, cw = 1, kw = 2;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        cSum += *it * cw;
        kSum += *it * kw;
        cw = cw == 20 ? 1 : cw + 1;
        kw = kw == 15 ? 1 : kw + 1;
    }
    const int c = cSum % 47;
    const int k = (kSum + c) % 47;
    out += modules(bt::Code93[c]);
    out += modules(bt::Code93[k]);
    return out + modules(bt::Code93Stop);
}

QByteArray TPdfBarcode::code93Extended() {
    QByteArray mapped;
    for (char c : m_text) {
        if (static_cast<unsigned char>(c) >= 128)
            continue;
        QByteArray pair = bt::FullAscii[static_cast<unsigned char>(c)];
        // Entries of one character pass through unchanged; only two-character entries whose first
        // character is one of the four shift characters are rewritten.
        if (pair.size() == 2) {
            // Code 93 has shift characters of its own for the four shifts.
            switch (pair[0]) {
            case '$':
                pair[0] = '[';
                break;
            case '%':
                pair[0] = ']';
                break;
            case '/':
                pair[0] = '{';
                break;
            case '+':
                pair[0] = '}';
                break;
            }
        }
        mapped += pair;
    }
    return code93(mapped);
}

// --- Code 128 -------------------------------------------------------------------------------------

QByteArray TPdfBarcode::code128() {
    int start = 0;
    char set = 'A';
    switch (m_typ) {
    case bcCode128A:
    case bcCodeEAN128A:
        start = 103;
        set = 'A';
        break;
    case bcCode128B:
    case bcCodeEAN128B:
        start = 104;
        set = 'B';
        break;
    case bcCode128C:
    case bcCodeEAN128C:
        start = 105;
        set = 'C';
        break;
    default:
        throw error(QStringLiteral("%1: wrong BarcodeType in Code_128").arg(kClassName));
    }
    // The EAN types follow the plain Code 128 types in the enum; this comparison relies on that
    // order.
    const bool ean = m_typ >= bcCodeEAN128A;
    QByteArray out = modules(bt::Code128[start]);
    // The start value counts with weight 1 and the data values with weights 1, 2, 3 and so on. For
    // set B with "AB": 104 + 33·1 + 34·2 = 205, and 205 % 103 = 102.
    long long sum = start;
    int weight = 1;
    const auto add = [&](int value) {
        out += modules(bt::Code128[value]);
        sum += static_cast<long long>(value) * weight;
        ++weight;
    };
    if (ean)
        add(102); // FNC1
    QByteArray data = m_text;
    // A check digit is appended only for the EAN variants with Checksum set, and it is not written
    // back to m_text.
    const bool withCheck = ean && m_checksum;
    if (withCheck)
        data = DoCheckSumming(m_text);
    if (set == 'C') {
        // Set C encodes digit pairs, so an odd count gets a leading '0'. Without a check digit the
        // padded text is stored back, and the shown text includes the pad.
        if (data.size() % 2 == 1)
            data.prepend('0');
        if (!withCheck)
            m_text = data;
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            add(digit(data[i]) * 10 + digit(data[i + 1]));
    } else {
        for (char ch : data) {
            const int c = static_cast<unsigned char>(ch);
            int value = 0;
            // Bytes outside the chosen set's range, including control characters in set A, are
            // encoded as value 0.
            if (set == 'A' && c >= 32 && c <= 95)
                value = c - 32;
            else if (set == 'B' && c >= 32 && c <= 127)
                value = c - 32;
            add(value);
        }
    }
    out += modules(bt::Code128[sum % 103]);
    return out + modules(bt::Code128Stop);
}

// --- MSI, PostNet, Codabar ------------------------------------------------------------------------

QByteArray TPdfBarcode::codeMSI() const {
    // The MSI modulo-10 digit: the digits at odd places from the right, taken as one number and
    // doubled, give their digit sum; the other digits are added as they are.
    int sum = 0;
    bool doubled = true;
    for (qsizetype i = m_text.size() - 1; i >= 0; --i) {
        int d = digit(m_text[i]);
        // Example "12": the 2 is doubled to 4, the 1 is added as it is, the sum is 5, and the
        // check is (10 − 5) % 10 = 5, giving "125". This digit is always appended whatever
        // Checksum says, and m_text is not changed.
        if (doubled) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
        doubled = !doubled;
    }
    const QByteArray data = m_text + static_cast<char>('0' + (10 - sum % 10) % 10);
    QByteArray out = "60";
    for (char c : data) {
        const int d = digit(c);
        // Each digit is written as four bits, most significant first: a 1 becomes a wide bar and
        // narrow space ("60"), a 0 a narrow bar and wide space ("51").
        for (int bit = 3; bit >= 0; --bit)
            out += (d >> bit) & 1 ? "60" : "51";
    }
    return out + "515";
}

QByteArray TPdfBarcode::codePostNet() const {
    QByteArray out = "51";
    for (char c : m_text)
        out += fiveElements(bt::PostNet, digit(c), "51", "A1");
    return out + '5';
}

QByteArray TPdfBarcode::codeCodabar() const {
    const auto pattern = [](char c) -> const char * {
        const char *p = c ? std::strchr(bt::CodabarChars, c) : nullptr;
        // Characters not in the table are skipped, so a data character that is itself a start or
        // stop letter is encoded as data.
        return p ? bt::Codabar[p - bt::CodabarChars] : nullptr;
    };
    QByteArray out = wideNarrow(pattern('A')) + '0';
    for (char c : m_text)
        if (const char *p = pattern(c))
            out += wideNarrow(p) + '0';
    return out + wideNarrow(pattern('B'));
}

// --- EAN and UPC ----------------------------------------------------------------------------------

QByteArray TPdfBarcode::codeEAN8() {
    QByteArray t;
    // With Checksum the last seven digits of the padded text get a check digit. Otherwise the text
    // is padded to eight and must already be eight digits.
    if (m_checksum)
        t = DoCheckSumming(setLen(m_text, 7).right(7));
    else
        t = setLen(m_text, 8);
    // This check catches text over eight digits, and a non-Modulo10 method, which leaves only
    // seven.
    if (t.size() != 8)
        throw error(QStringLiteral("Invalid Text len (EAN8)"));
    QByteArray out = "505";
    for (int i = 0; i < 4; ++i)
        out += eanOdd(digit(t[i]));
    out += "05050";
    for (int i = 4; i < 8; ++i)
        out += eanRight(digit(t[i]));
    return out + "505";
}

QByteArray TPdfBarcode::codeEAN13() {
    // setLen does not truncate, so more than twelve digits with Checksum, or thirteen without,
    // ends in the length error.
    const QByteArray t = m_checksum ? DoCheckSumming(setLen(m_text, 12)) : setLen(m_text, 13);
    if (t.size() != 13)
        throw error(QStringLiteral("Invalid Text len (EAN13)"));
    // The first digit is not drawn as bars; it only chooses the odd/even sets of digits 2 to 7.
    const char *parity = bt::Ean13Parity[digit(t[0])];
    QByteArray out = "505";
    for (int i = 1; i <= 6; ++i)
        out += parity[i - 1] == 'O' ? eanOdd(digit(t[i])) : eanEven(digit(t[i]));
    out += "05050";
    for (int i = 7; i < 13; ++i)
        out += eanRight(digit(t[i]));
    return out + "505";
}

QByteArray TPdfBarcode::codeUPCA() {
    // With a check digit the given digits are the first eleven; padding to twelve first would
    // push the last given digit out.
    m_text = m_checksum ? DoCheckSumming(setLen(m_text, 11).left(11)) : setLen(m_text, 12);
    QByteArray out = "505";
    for (int i = 0; i < 6; ++i)
        out += eanOdd(digit(m_text[i]));
    out += "05050";
    for (int i = 6; i < 12; ++i)
        out += eanRight(digit(m_text[i]));
    return out + "505";
}

QByteArray TPdfBarcode::codeUPCE(bool inverted) {
    // With a check digit the given digits are the six data digits (see UPC-A).
    m_text = setLen(m_text, m_checksum && m_checkSumMethod == csmModulo10 ? 6 : 7);
    const QByteArray six = m_text.left(6);
    // The check digit is the one of the UPC-A number this UPC-E stands for, with its number system.
    int check = m_text.size() > 6 ? digit(m_text[6]) : 0;
    if (m_checkSumMethod == csmModulo10) {
        const auto d = [&](int i) { return six[i - 1]; };
        QByteArray a(1, inverted ? '1' : '0');
        switch (digit(six[5])) {
        case 0:
        case 1:
        case 2:
            // Example six "123455" with number system 0: the last digit 5 selects the default
            // expansion, giving "01234500005", whose Modulo 10 check is 8. With Checksum, m_text
            // becomes "1234558".
            a += QByteArray() + d(1) + d(2) + d(6) + "0000" + d(3) + d(4) + d(5);
            break;
        case 3:
            a += QByteArray() + d(1) + d(2) + d(3) + "00000" + d(4) + d(5);
            break;
        case 4:
            a += QByteArray() + d(1) + d(2) + d(3) + d(4) + "00000" + d(5);
            break;
        default:
            a += QByteArray() + d(1) + d(2) + d(3) + d(4) + d(5) + "0000" + d(6);
            break;
        }
        check = digit(CheckSumModulo10(a).back());
        if (m_checksum)
            m_text = six + static_cast<char>('0' + check);
    }
    // The check digit picks the parity, and UPC-E1 flips every digit's set through the inverted
    // comparison.
    const char *parity = bt::UpcEParity[check];
    QByteArray out = "505";
    for (int i = 0; i < 6; ++i) {
        const bool even = (parity[i] == 'E') != inverted;
        out += even ? eanEven(digit(six[i])) : eanOdd(digit(six[i]));
    }
    return out + "050505";
}

QByteArray TPdfBarcode::codeSupp5() {
    m_text = setLen(m_text, 5);
    const QByteArray t = m_text.left(5);
    // Example "12345": 3·(1+3+5) + 9·(2+4) = 81, giving value 1, which selects parity row 1. No
    // check character is drawn.
    const int value = (3 * (digit(t[0]) + digit(t[2]) + digit(t[4])) + 9 * (digit(t[1]) + digit(t[3]))) % 10;
    if (m_checksum)
        m_text = DoCheckSumming(t);
    const char *parity = bt::Supp5Parity[value];
    QByteArray out = "506";
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            out += "05";
        out += parity[i] == 'E' ? eanEven(digit(t[i])) : eanOdd(digit(t[i]));
    }
    return out;
}

QByteArray TPdfBarcode::codeSupp2() {
    m_text = setLen(m_text, 2);
    // Example "34": 34 % 4 = 2 selects "EO". Only the first two digits are drawn.
    const int value = (digit(m_text[0]) * 10 + digit(m_text[1])) % 4;
    static const char *const parity[4] = {"OO", "OE", "EO", "EE"};
    QByteArray out = "506";
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            out += "05";
        out += parity[value][i] == 'E' ? eanEven(digit(m_text[i])) : eanOdd(digit(m_text[i]));
    }
    return out;
}

// --- size and drawing -----------------------------------------------------------------------------

int TPdfBarcode::GetWidth() {
    // MakeData runs here, so measuring can rewrite m_text, clamp Ratio with an OnChange call, or
    // throw.
    const QByteArray data = MakeData();
    int w = 0;
    for (char c : data)
        w += OneBarProps(c).first;
    return w;
}

void TPdfBarcode::SetWidth(int value) {
    const int w = GetWidth();
    if (w > 0)
        SetModul(m_modul * value / w);
}

int TPdfBarcode::GetCanvasWidth() {
    const long double a = m_angle / 180.0L * std::numbers::pi_v<long double>;
    // This is the bounding box of the turned bars, |cos|·W + |sin|·H, plus 0.5 before the
    // half-to-even rounding. At angle 0 with width 95 this gives 95.5, which rounds to 96.
    return roundInt(std::fabs(std::cos(a)) * GetWidth() + std::fabs(std::sin(a)) * m_height + 0.5L);
}

int TPdfBarcode::GetCanvasHeight() {
    const long double a = m_angle / 180.0L * std::numbers::pi_v<long double>;
    return roundInt(std::fabs(std::sin(a)) * GetWidth() + std::fabs(std::cos(a)) * m_height + 0.5L);
}

QPoint TPdfBarcode::Turn::operator()(int x, int y) const {
    // With y pointing down, these formulas turn positive angles counter-clockwise on the canvas,
    // matching TextOut's angle.
    return QPoint(roundInt(x * c + y * s), roundInt(-x * s + y * c)) + origin;
}

TPdfBarcode::Turn TPdfBarcode::turnFor(int width) const {
    const long double a = m_angle / 180.0L * std::numbers::pi_v<long double>;
    Turn turn;
    turn.s = std::sin(a);
    turn.c = std::cos(a);
    const long double s = turn.s, c = turn.c;
    // The origin is chosen per quadrant so the turned box starts at (Left, Top). At 30° with width
    // 100, the origin is (0, 50), and the point (100, 0) maps to (87, 0), onto the top edge.
    if (s >= 0 && c >= 0)
        turn.origin = {0, roundInt(width * s)};
    else if (s >= 0)
        turn.origin = {-roundInt(width * c), roundInt(width * s - m_height * c)};
    else if (c >= 0)
        turn.origin = {-roundInt(m_height * s), 0};
    else
        turn.origin = {-roundInt(width * c) - roundInt(m_height * s), -roundInt(m_height * c)};
    turn.origin += QPoint(m_left, m_top);
    return turn;
}

void TPdfBarcode::doLines(const QByteArray &data, TPdfBarcodeCanvas &canvas) {
    int width = 0;
    // The total width is needed before drawing because turnFor places the origin from it.
    for (char c : data)
        width += OneBarProps(c).first;
    const Turn turn = turnFor(width);
    int x = 0;
    for (char code : data) {
        const auto [w, kind] = OneBarProps(code);
        // Short bars stand on the bottom edge, as postal readers expect them.
        const int y0 = kind == black_half ? m_height - m_height * 2 / 5 : 0;
        // The right edge is x + w − 1, so an element of width 3 at x = 0 covers columns 0 to 2 and
        // the next element starts at 3.
        const std::array<QPoint, 4> corners{turn(x, y0), turn(x, m_height), turn(x + w - 1, m_height),
                                            turn(x + w - 1, y0)};
        // Spaces are painted too, in the background colour, with pen and brush the same so no
        // outline shows.
        const TColor colour = kind == white ? m_color : m_colorBar;
        canvas.Polygon(corners, colour, colour);
        x += w;
    }
}

// The text, its background and the bands beside the bars are placed on the unturned bars and turn
// with them, so that they cover at any angle only what they cover unturned.
void TPdfBarcode::drawText(TPdfBarcodeCanvas &canvas) {
    canvas.SetFont(ShowTextFont);
    const int width = GetWidth();
    const Turn turn = turnFor(width);
    // A box of the unturned drawing; right and bottom lie outside it, as on a canvas.
    const auto box = [&](int left, int top, int right, int bottom, TColor pen, TColor brush) {
        canvas.Polygon(
            {turn(left, top), turn(left, bottom - 1), turn(right - 1, bottom - 1), turn(right - 1, top)}, pen,
            brush);
    };
    if (m_showText == bcoCode || m_showText == bcoBoth) {
        const int tw = canvas.TextWidth(m_text);
        const int th = canvas.TextHeight(m_text);
        int x = 0;
        switch (m_showTextPosition) {
        case stpTopRight:
        case stpBottomRight:
            x = width - tw;
            break;
        case stpTopCenter:
        case stpBottomCenter:
            x = (width - tw) / 2;
            break;
        default:
            break;
        }
        // Positions up to stpTopCenter in the enum count as top placements.
        const bool top = m_showTextPosition <= stpTopCenter;
        const int y = top ? 0 : m_height - th;
        // This draws a background box two units wider than the text behind it, then bands two
        // units high just above and below the bars.
        box(x, y, x + tw + 2, y + th, m_color, m_color);
        box(-1, -2, width, 0, m_color, 0xFFFFFF);
        box(-1, m_height, width, m_height + 2, m_color, 0xFFFFFF);
        const QPoint at = turn(x, y);
        canvas.TextOut(at.x(), at.y(), m_text, m_colorBar, m_angle);
    }
    if (m_showText == bcoTyp || m_showText == bcoBoth) {
        // The name's y is 2.5 times FontHeight. A negative height such as −12 gives −30, placing
        // the name above the unturned bars.
        const QPoint at = turn(0, roundInt(canvas.FontHeight() * 2.5L));
        canvas.TextOut(at.x(), at.y(), GetTypText().toLatin1(), m_colorBar, m_angle);
    }
}

void TPdfBarcode::DrawBarcode(TPdfBarcodeCanvas &canvas) {
    // MakeData runs before Save, so text it rejects throws before the canvas is touched. drawText
    // measures through GetWidth and calls MakeData again.
    const QByteArray data = MakeData();
    canvas.Save();
    doLines(data, canvas);
    if (m_showText != bcoNone)
        drawText(canvas);
    canvas.Restore();
}

} // namespace pdf
