// Value formatting and the per-type writers, under the C locale and a comma-decimal locale.
#include "pdf/objects/PdfObjectTable.h"
#include "pdf/objects/PdfSerializer.h"
#include "pdf/objects/PdfTypes.h"

#include <QBuffer>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace pdf;

namespace {

// Writes one direct object the way the serializer writes it inside a container.
QByteArray written(TPdfObject &obj) {
    // A fresh table and serializer for every call; Flush is needed before the buffer holds the
    // whole output.
    TPdfObjectTable table;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TPdfSerializer s(table, buf);
    s.SaveTypeObject(&obj, true);
    s.Flush();
    return buf.data();
}

// Switches LC_ALL for one scope; the previous name is copied because a later setlocale call may
// overwrite the string it returned.
struct LocaleScope {
    std::string previous;
    explicit LocaleScope(const char *name) {
        previous = std::setlocale(LC_ALL, nullptr);
        // ok stays false when the locale is not installed, so the test can fail with a clear
        // message.
        ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
    bool ok = false;
};

// Both locale tests run the same table, so the output must not depend on the C locale's decimal
// separator.
void checkValueTable() {
    // NaN and infinity are written as "0", and 12.3f shows the float's own value instead of a
    // rounded 12.3.
    const std::pair<float, const char *> numbers[] = {
        {595, "595"},
        {-212, "-212"},
        {0.25f, "0.25"},
        {0.05f, "0.05"},
        {-2.5f, "-2.5"},
        {-0.5f, "-0.5"},
        {12.3f, "12.3000002"},
        {0.99999994f, "0.9999999"},
        {-0.99999994f, "-0.9999999"},
        {16777216.0f, "16777216"},
        {3e9f, "3000000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
    };
    for (const auto &[v, text] : numbers)
        EXPECT_EQ(SingleToText(v), QByteArray(text)) << "numeric " << v;

    // Rounded to two decimals, with trailing zeros dropped: 128/255 is about 0.50196, which gives
    // "0.5"; -0.001 gives "0", not "-0"; 0.125 rounds up to "0.13", but -0.125 gives "-0.12".
    const std::pair<double, const char *> rounded[] = {
        {0.125, "0.13"}, {-0.125, "-0.12"},           {-1, "-1"},
        {12, "12"},      {128.0 / 255, "0.5"},        {612.4f, "612.4"},
        {-0.001, "0"},   {1234567.891, "1234567.89"}, {std::nan(""), "0"},
    };
    for (const auto &[v, text] : rounded)
        EXPECT_EQ(_FloatToStrR(v), QByteArray(text)) << "_FloatToStrR " << v;

    // Cut to four decimals: 0.70710678 becomes 0.7071, and a tiny negative value becomes "0".
    EXPECT_EQ(_CutFloat(0.70710678), "0.7071");
    EXPECT_EQ(_CutFloat(-0.00001), "0");
    EXPECT_EQ(_CutFloat(370.95), "370.95");
    EXPECT_EQ(_CutFloat(1), "1");
    // The low byte is the first component: 0x80 gives 128/255, about 0.5; 0xFF in the third byte
    // gives 1; a negative value gives all zeros.
    EXPECT_EQ(_ColorToStrR(0x00FF0000 | 0x80), "0.5 0 1");
    EXPECT_EQ(_ColorToStrR(0xFFFFFF), "1 1 1");
    EXPECT_EQ(_ColorToStrR(-5), "0 0 0");
}

} // namespace

TEST(PdfValues, FormattingTableHoldsInCLocale) {
    checkValueTable();
}

TEST(PdfValues, FormattingTableHoldsUnderCommaDecimalLocale) {
    LocaleScope pl("pl_PL.UTF-8");
    ASSERT_TRUE(pl.ok) << "pl_PL.UTF-8 locale missing";
    char probe[32];
    // A check that the locale is really active, so that the table test cannot pass only by
    // accident.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the locale really writes a comma
    checkValueTable();
}

TEST(PdfValues, ObjectTexts) {
    struct Case {
        std::unique_ptr<TPdfObject> obj;
        const char *text;
    };
    std::vector<Case> cases;
    // Blanks, control bytes, delimiters, '#' and non-ASCII bytes in a name are all written as '#'
    // plus two uppercase hex digits.
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, "Arial Bold"), "/Arial#20Bold"});
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, " ABC"), "/#20ABC"});
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, "\x0b"), "/#0B"});
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, "x\t "), "/x#09#20"});
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, "A#B(c)/d%e"), "/A#23B#28c#29#2Fd#25e"});
    cases.push_back({std::make_unique<TPdfNameObject>(nullptr, QByteArray("\xC5\x81x", 3)), "/#C5#81x"});
    // Parentheses and backslashes are escaped, CR and LF become \r and \n, and hex strings are
    // written as they are, keeping their letter case.
    cases.push_back({std::make_unique<TPdfStringObject>(nullptr, "a(b)\\c"), "(a\\(b\\)\\\\c)"});
    cases.push_back({std::make_unique<TPdfStringObject>(nullptr, "\r\n"), "(\\r\\n)"});
    cases.push_back({std::make_unique<TPdfStringObject>(nullptr, "0A1b", true), "<0A1b>"});
    cases.push_back({std::make_unique<TPdfBooleanObject>(nullptr, false), "false"});
    cases.push_back({std::make_unique<TPdfNullObject>(), "null"});
    // An integer beyond the 32-bit range is written in full.
    cases.push_back({TPdfNumericObject::Integer(nullptr, 20000000001LL), "20000000001"});
    for (auto &c : cases)
        EXPECT_EQ(written(*c.obj), QByteArray(c.text));
}

TEST(PdfValues, EscapesRoundTrip) {
    const QByteArray raw("x(\\)\r\n\t\b\f\x01\xFF", 11);
    EXPECT_EQ(_UnEscapeText(_EscapeText(raw)), raw);
    // An unknown escape keeps both its backslash and its letter.
    EXPECT_EQ(_UnEscapeText("a\\qb"), "a\\qb"); // unknown escapes stay
    EXPECT_EQ(_StrToHex("\x01\xAB"), "01AB");
    // Whitespace between hex digits is ignored, and both letter cases are accepted.
    EXPECT_EQ(HexToBytes("0 1a\nB"), QByteArray("\x01\xAB", 2));
}

TEST(PdfValues, PdfDates) {
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 1));
    // Written as D:YYYYMMDDHHmmSS, with no time zone part.
    EXPECT_EQ(_DateTimeToPdfDate(when), "D:20260307090501");
    EXPECT_EQ(_PdfDateToDateTime("D:20260307090501"), when);
    // One digit short, so parsing yields an invalid QDateTime.
    EXPECT_FALSE(_PdfDateToDateTime("D:2026030709050").isValid());
}

TEST(PdfValues, TextStringsUseUtf16ForNonAscii) {
    // ASCII text is kept as it is; any non-ASCII text becomes UTF-16BE, led by the FE FF byte
    // order mark.
    EXPECT_EQ(PdfTextString("Album 1"), "Album 1");
    EXPECT_EQ(PdfTextString(QString::fromUtf8("Łódź")),
              QByteArray("\xFE\xFF\x01\x41\x00\xF3\x00\x64\x01\x7A", 10));
}
