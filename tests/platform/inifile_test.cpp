/*
 * Checks IniFile's reading, integer parsing and saving against files written into a fresh test
 * folder. Section and key names match without regard to case, and values lose surrounding spaces
 * and double quotes. Saving keeps comments, unknown keys and their order, changes values in place,
 * and appends new sections at the end.
 */
#include "platform/IniFile.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

namespace {
// The bytes are written as given, with no encoding step. The full path is returned for IniFile to
// open.
QString writeFile(const QString &name, const QByteArray &text) {
    QString path = testsupport::TestDir() + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
} // namespace

TEST(IniFile, ReadsCaseInsensitiveTrimmedAndUnquoted) {
    IniFile ini(writeFile("a.ini", "[Ogolne]\n  MaxStart = 1 \nName=\"quoted value\"\n[poczta]\nSMTPPort=587\n"));
    EXPECT_TRUE(ini.ReadBool("ogolne", "maxstart", false));
    EXPECT_EQ(ini.ReadString("Ogolne", "name", "x"), "quoted value");
    EXPECT_EQ(ini.ReadInteger("Poczta", "SMTPPort", 0), 587);
    EXPECT_EQ(ini.ReadString("Poczta", "Missing", "def"), "def");
}

// Decimal, 0x and $ hexadecimal forms are accepted. $FFFFFFFF fills 32 bits and reads as -1.
// 2147483648 is past int and fails, while -2147483648 fits. Surrounding spaces are allowed, but
// trailing letters are not.
TEST(IniFile, IntegerForms) {
    struct Case {
        const char *text;
        bool ok;
        int value;
    } cases[] = {{"42", true, 42},        {"-7", true, -7},         {"0x1F", true, 31},   {"$FF", true, 255},
                 {"$FFFFFFFF", true, -1}, {"12abc", false, 0},      {"", false, 0},       {"0x", false, 0},
                 {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {" 5 ", true, 5}};
    for (const Case &c : cases) {
        int v = 0;
        EXPECT_EQ(IniFile::ParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(IniFile, WriteKeepsUnknownKeysOrderAndSavesPrivately) {
    QString path = writeFile("b.ini", "; comment\n[Baza]\nPathProjekty=/old/\nKnown=1\n\n[Other]\nx=y\n");
    IniFile ini(path);
    ini.WriteString("Baza", "Known", "2");
    ini.WriteString("Baza", "NewKey", QString::fromUtf8("zażółć ") + QString(3000, 'x'));
    ini.WriteInteger("Nowa", "N", -5);
    ASSERT_TRUE(ini.Save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray expected = "; comment\n[Baza]\nPathProjekty=/old/\nKnown=2\nNewKey=" +
                          QString::fromUtf8("zażółć ").toUtf8() + QByteArray(3000, 'x') + "\n\n[Other]\nx=y\n[Nowa]\nN=-5\n";
    EXPECT_EQ(f.readAll(), expected);
    // Only the owner may read and write the saved file, which is mode 0600.
    auto perms = std::filesystem::status(path.toStdString()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    IniFile again(path);
    // The 7 characters of "zażółć " plus 3000 x, counted in QString units.
    EXPECT_EQ(again.ReadString("Baza", "NewKey", "").size(), 3007); // no length cap
}

// Save makes the missing sub/dir folders. A true bool is written as "1".
TEST(IniFile, SaveCreatesMissingFolder) {
    QString path = testsupport::TestDir() + "sub/dir/config.ini";
    IniFile ini(path);
    ini.WriteBool("S", "B", true);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(IniFile(path).ReadString("S", "B", ""), "1");
}
