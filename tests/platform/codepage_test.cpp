/*
 * Tests conversion between QString and the Windows 1250 and 1252 code pages. It covers a lossless
 * round trip of Polish letters, single-character byte lookup, and what happens to characters a
 * page cannot hold.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, PolishLettersRoundTripThroughWindows1250) {
    const QString text = QString::fromUtf8("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");
    bool lossless = false;
    QByteArray bytes = ToCodePage(text, CodePage::Cp1250, &lossless);
    EXPECT_TRUE(lossless);
    // Each character becomes one byte. This holds here because the text has no surrogate pairs.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xBF); // ż
    EXPECT_EQ(FromCodePage(bytes, CodePage::Cp1250), text);
}

// A byte of -1 means the page has no byte for that character.
TEST(CodePage, ByteTables) {
    struct Case {
        char16_t ch;
        CodePage page;
        int byte;
    } cases[] = {
        {u'ą', CodePage::Cp1250, 0xB9}, {u'Ś', CodePage::Cp1250, 0x8C}, {u'Ź', CodePage::Cp1250, 0x8F},
        {u'€', CodePage::Cp1250, 0x80}, {u'€', CodePage::Cp1252, 0x80}, {u'é', CodePage::Cp1252, 0xE9},
        {u'ą', CodePage::Cp1252, -1},   {u'A', CodePage::Cp1252, 0x41}, {u'\u4e2d', CodePage::Cp1250, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CharToCodePageByte(c.ch, c.page), c.byte) << int(c.ch);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
    // The flag starts true so the test shows the conversion clears it.
    bool lossless = true;
    QByteArray bytes = ToCodePage(QString::fromUtf8("a\u4e2db😀c"), CodePage::Cp1250, &lossless);
    EXPECT_FALSE(lossless);
    // The emoji is two UTF-16 units yet becomes a single '?'.
    EXPECT_EQ(bytes, QByteArray("a?b?c"));
    // A byte the page leaves undefined comes back as the control of the same value.
    EXPECT_EQ(FromCodePage(QByteArray("\x81", 1), CodePage::Cp1250), QString(QChar(0x81)));
}
