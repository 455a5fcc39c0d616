#include "lang/Lang_admin.h"

#include "TestSupport.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class LangAdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testsupport::TestDir();
        QDir().mkpath(folder + "LANG");
    }
    void writeLangFile(const QString &code, const QByteArray &bytes) {
        QFile f(folder + "LANG/" + code + ".txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readLangFile(const QString &code) {
        QFile f(folder + "LANG/" + code + ".txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString folder;
    LANG_admin lang;
};

TEST_F(LangAdminTest, PolishReturnsSourceTextAndKeepsTableEmpty) {
    EXPECT_EQ(lang.LanguageCode(), "PL");
    EXPECT_EQ(lang.Translate("KOM", "Pytanie"), "Pytanie");
    EXPECT_EQ(lang.TranslateFormText("FormMainForm", QString::fromUtf8("Zażółć")),
              QString::fromUtf8("Zażółć"));
    EXPECT_EQ(lang.Translate("KOM", "a=b"), "a=b");
    EXPECT_TRUE(lang.Table().isEmpty());
    // Selecting "PL" reads and writes no file.
    lang.SetLanguage(folder, "PL");
    EXPECT_TRUE(QDir(folder + "LANG").isEmpty());
}

TEST_F(LangAdminTest, MissingTextIsAddedAndWrittenOnLanguageChange) {
    lang.SetLanguage(folder, "EN"); // no EN.txt
    EXPECT_EQ(lang.Translate("KOM", "Pytanie"), "Pytanie");
    EXPECT_EQ(lang.Translate("KOM", "Pytanie"), "NEW_Pytanie");
    EXPECT_EQ(lang.Translate("kom", "PYTANIE"), "NEW_Pytanie"); // keys ignore case
    EXPECT_EQ(lang.Translate("MF", "Vellumo"), "Vellumo");
    lang.SetLanguage(folder, "PL");
    EXPECT_EQ(readLangFile("EN"), QByteArray("\xEF\xBB\xBF"
                                             "KOM_Pytanie=NEW_Pytanie\r\n"
                                             "MF_Vellumo=NEW_Vellumo\r\n"));
    EXPECT_TRUE(lang.Table().isEmpty());
    EXPECT_EQ(lang.Translate("KOM", "Pytanie"), "Pytanie");
}

TEST_F(LangAdminTest, FileEntriesAreFoundWithoutRegardToCase) {
    // No byte-order mark, mixed line ends, Polish letters, duplicate keys, an empty value.
    writeLangFile("EN", QString::fromUtf8("KOM_Pytanie=Question\rKOM_Zażółć=Yellow\n"
                                          "KOM_Dwa=second\r\nKOM_Dwa=first\r\n"
                                          "KOM_Pusty=\r\nKOM_Bez\r\n")
                            .toUtf8());
    lang.SetLanguage(folder, "EN");
    EXPECT_EQ(lang.Translate("KOM", "Pytanie"), "Question");
    EXPECT_EQ(lang.Translate("kom", "pytanie"), "Question");
    EXPECT_EQ(lang.Translate("KOM", QString::fromUtf8("ZAŻÓŁĆ")), "Yellow");
    EXPECT_EQ(lang.Translate("KOM", "Dwa"), "first"); // the line that sorts first wins
    EXPECT_EQ(lang.Translate("KOM", "Pusty"), "");    // an empty translation, not the source
    EXPECT_EQ(lang.Translate("KOM", "Bez"), "Bez");   // a line without "=" is never found
    EXPECT_EQ(lang.Translate("KOM", "Bez"), "NEW_Bez");
}

TEST_F(LangAdminTest, KeyMatchesWholeKeyOnly) {
    writeLangFile("EN",
                  "\xEF\xBB\xBFKOM_A B=space\r\nKOM_A_B=underscore\r\nKOM_Ab=longer\r\nKOM_A=plain\r\n");
    lang.SetLanguage(folder, "EN");
    EXPECT_EQ(lang.Translate("KOM", "A"), "plain");
    EXPECT_EQ(lang.Translate("KOM", "A_B"), "underscore");
    EXPECT_EQ(lang.Translate("KOM", "A B"), "space");
    EXPECT_EQ(lang.Translate("KOM", "Abc"), "Abc"); // a prefix of a key is not that key
    EXPECT_EQ(lang.Translate("KOM", "Abc"), "NEW_Abc");
}

TEST_F(LangAdminTest, TextsWithEqualsOrLineBreakNeverMatch) {
    lang.SetLanguage(folder, "EN");
    EXPECT_EQ(lang.Translate("KOM", "a=b"), "a=b");
    EXPECT_EQ(lang.Translate("KOM", "a=b"), "a=b");
    EXPECT_EQ(lang.Table().count(QString("KOM_a=b=NEW_a=b")), 1); // added once, never found
    EXPECT_EQ(lang.Translate("KOM", "Plik istnieje.\nZamienić?"),
              QString::fromUtf8("Plik istnieje.\nZamienić?"));
    // Selecting the language in use saves the file and reloads it: the broken-up text is added again.
    lang.SetLanguage(folder, "EN");
    EXPECT_TRUE(
        readLangFile("EN").contains(QString::fromUtf8("KOM_Plik istnieje.\nZamienić?=NEW_Plik").toUtf8()));
    EXPECT_EQ(lang.Translate("KOM", "Plik istnieje.\nZamienić?"),
              QString::fromUtf8("Plik istnieje.\nZamienić?"));
}

TEST_F(LangAdminTest, UnwritableOrMissingFilesAreIgnored) {
    const QString nowhere = folder + "missing/";
    lang.SetLanguage(nowhere, "DE"); // no file to read
    EXPECT_EQ(lang.Translate("KOM", "Tak"), "Tak");
    lang.SetLanguage(nowhere, "PL"); // no folder to write into: ignored
    EXPECT_EQ(lang.LanguageCode(), "PL");
    EXPECT_FALSE(QFile::exists(nowhere + "LANG/DE.txt"));
}

TEST_F(LangAdminTest, AFullDiskKeepsTheLanguageFileByteForByte) {
    if (!testsupport::TmpfsMount::Allowed(folder + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const testsupport::TmpfsMount mount(folder + "LANG/", 256);
        ASSERT_TRUE(mount.Mounted());
        const QByteArray old = "\xEF\xBB\xBFKOM_Tak=Yes\r\n";
        writeLangFile("EN", old);
        lang.SetLanguage(folder, "EN");
        // Enough new texts that the file no longer fits in what is left.
        for (int i = 0; i < 400; ++i)
            lang.Translate("KOM", QString("Tekst numer %1").arg(i));
        mount.FillLeaving(disk.freeBytes);
        lang.SetLanguage(folder, "PL");
        EXPECT_EQ(readLangFile("EN"), old);
        EXPECT_EQ(QDir(folder + "LANG").entryList(QDir::Files | QDir::Hidden), (QStringList{"EN.txt", "filler"}));
    }
}

} // namespace

TEST_F(LangAdminTest, CorrectedWordingKeepsTheStoredKey) {
    // A language file written before the wording was corrected still translates the text; a new
    // entry is keyed the same way and shows the corrected wording.
    writeLangFile("EN", "\xEF\xBB\xBF" "FormUstawieniaProgramu_Og\xC3\xB3le=General\r\n");
    lang.SetLanguage(folder, "EN");
    EXPECT_EQ(lang.TranslateFormText("FormUstawieniaProgramu", QString::fromUtf8("Ogólne")), "General");
    EXPECT_EQ(lang.Translate("KOM", QString::fromUtf8("Lista zdjęć w albumie")),
              QString::fromUtf8("Lista zdjęć w albumie"));
    EXPECT_TRUE(lang.Table().contains(QString::fromUtf8("KOM_Lista zdjęć w albume=NEW_Lista zdjęć w albumie")));
    lang.SetLanguage(folder, "PL");
    EXPECT_EQ(lang.Translate("KOM", QString::fromUtf8("Lista zdjęć w albumie")),
              QString::fromUtf8("Lista zdjęć w albumie"));
}
