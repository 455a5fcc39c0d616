/*
 * Tests ConfigReadWrite, which reads the settings file named by ProgramGlobals::ConfigFile into
 * the globals and a WorkspaceSettings when its first argument is true, and writes them back when
 * it is false. The SMTP password goes through the given secret store rather than the file. The
 * fixture points ConfigFile into the test's own folder before each test. It reads and writes the
 * fixture's globals, and reread stands in for the program's next start with a fresh
 * ProgramGlobals. The cases cover defaults and exact output, round trips, keys the program does
 * not own, value parsing, the password's path between file and keyring, and failed writes.
 */
#include "workspace/config/ConfigFile.h"

#include "ConfigTestSupport.h"
#include "TestSupport.h"
#include "TmpfsMount.h"

#include <QDir>

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { g().ConfigFile = testsupport::TestDir() + "config.ini"; }
    ProgramGlobals &g() { return state.globals; }
    // Takes the target, so a test can read into a second ProgramGlobals while the fixture's own
    // stays as it was.
    bool read(ProgramGlobals &into, WorkspaceSettings &s) {
        return ConfigReadWrite(true, into, s, state.secrets);
    }
    bool read() { return read(g(), settings); }
    bool write() { return ConfigReadWrite(false, g(), settings, state.secrets); }
    QString fileText() { return QString::fromUtf8(ReadFileBytes(g().ConfigFile)); }
    // A second run's view of the file.
    ProgramGlobals reread(WorkspaceSettings &s) {
        ProgramGlobals again;
        again.ConfigFile = g().ConfigFile;
        read(again, s);
        return again;
    }

    ProgramState state;
    WorkspaceSettings settings;
};

// Exact bytes expected after reading a missing file and writing it back: every section and key in
// the order the writer emits them. MailTresc is split over two C++ literals but is one line in the
// file, with its line breaks written as #rn#. SMTPPass is present with an empty value.
const char *const kFreshFile =
    "[Ogolne]\n"
    "SprawdzNowaWersja=1\n"
    "MaxStart=1\n"
    "Autor=Autor zdjęć: [zmień w ustawieniach programu]\n"
    "WidokStyleLista=0\n"
    "[Baza]\n"
    "Plik=\n"
    "BackupFolder=\n"
    "PDFEXE=\n"
    "PathPlikiProjektow=\n"
    "PathAlbumyPDF=\n"
    "PathHTML=\n"
    "[Poczta]\n"
    "SMTPSerwer=\n"
    "SMTPUser=\n"
    "SMTPPort=587\n"
    "gSMTPSSL=0\n"
    "gSMTPZapiszHaslo=0\n"
    "SMTPPass=\n"
    "SMTPOd=nazwa wysyłającego e-mail\n"
    "SMTPEmail=zwrotny adres e-mail\n"
    "SMTPKopiaDo=\n"
    "MailTemat=Album: {name}\n"
    "MailTresc=Witam,#rn##rn#W załączeniu przesyłam album: {name}.#rn##rn#Pozdrawiam,#rn#"
    "(zmień domyślną treść stopki na formularzu Ustawienia programu)\n"
    "[DescriptionSettings]\n"
    "Position=2\n"
    "Name=Tahoma\n"
    "Size=12\n"
    "Color=0\n"
    "ColorBG=16514043\n"
    "Bold=0\n"
    "Italic=0\n"
    "[TitleSettings]\n"
    "Position=1\n"
    "Name=Tahoma\n"
    "Size=14\n"
    "Color=0\n"
    "ColorBG=14811135\n"
    "Bold=0\n"
    "Italic=0\n"
    "[TitleSeperator]\n"
    "Size=2\n"
    "Color=64\n"
    "[Vellumo]\n"
    "Scale=1\n"
    "ScaleMaxW=900\n"
    "ScaleMaxH=600\n"
    "ShowStartPage=1\n"
    "PolozenieAutora=1\n"
    "PokazTytul=1\n"
    "PokazOpis=1\n"
    "[Skalowanie]\n"
    "ScaleMaxW=900\n"
    "ScaleMaxH=600\n"
    "PolozenieTytulu=1\n"
    "PolozenieTytuluGora=0\n"
    "AddAutorInfo=1\n"
    "Ramka=1\n";

// Reading a file that does not exist still reports success and leaves every value at its default.
TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndWritesEveryKeyInOrder) {
    ASSERT_TRUE(read());
    EXPECT_TRUE(g().SprawdzNowaWersja);
    EXPECT_TRUE(g().MaxStart);
    EXPECT_EQ(g().CurrentProjectFile, "");
    EXPECT_EQ(g().SMTPPort, 587);
    EXPECT_EQ(g().SMTPOd, QString::fromUtf8("nazwa wysyłającego e-mail"));
    EXPECT_EQ(g().SMTPEmail, "zwrotny adres e-mail");
    EXPECT_EQ(g().MailTemat, "Album: {name}");
    EXPECT_EQ(g().MailTresc, DefaultMailBody());
    // The default body holds real CR LF pairs; they are escaped only in the file.
    EXPECT_TRUE(DefaultMailBody().startsWith("Witam,\r\n\r\nW"));
    EXPECT_FALSE(DefaultMailBody().endsWith('\n'));
    EXPECT_FALSE(settings.WidokStyleLista);
    EXPECT_EQ(settings.Style, PhotoStyle());
    EXPECT_EQ(settings.Export, ExportOptions());

    ASSERT_TRUE(write());
    EXPECT_EQ(fileText(), QString::fromUtf8(kFreshFile));
    // All nine owner, group and other bits, so only the permission bits are compared and the file
    // must come out as owner read and write only.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(g().ConfigFile).permissions() & all,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(ConfigFileTest, EveryValueRoundTrips) {
    read();
    g().SprawdzNowaWersja = false;
    g().MaxStart = false;
    g().CurrentProjectFile =
        QString::fromUtf8("/home/ola/Dokumenty/Vellumo/Projekty Albumów/Wakacje nad morzem.album");
    g().BackupFolder = "/kopie/";
    g().PDFEXE = "/usr/bin/okular";
    g().PathPlikiProjektow = QString::fromUtf8("/dane/projekty ząb/");
    g().PathAlbumyPDF = "/dane/pdf/";
    g().PathHTML = "/dane/html/";
    g().SMTPSerwer = "smtp.example.org";
    g().SMTPUser = "ola";
    g().SMTPPort = 465;
    g().SMTPOd = QString::fromUtf8("Ola Żółć");
    g().SMTPEmail = "ola@example.org";
    g().gSMTPSSL = true;
    g().SMTPKopiaDo = "kopia@example.org";
    g().MailTemat = QString::fromUtf8("Zdjęcia: {name}");
    // Mixes CR LF, a lone LF and a lone CR, so each escape form is written and read back
    // separately.
    g().MailTresc = QString::fromUtf8("Cześć,\r\nalbum {name}\nw załączniku\rpa");
    settings.WidokStyleLista = true;
    PhotoStyle &st = settings.Style;
    st.titlePosition = 2;
    st.title = {"Liberation Serif", 18, 255, 0x00FF00, true, true};
    st.descriptionPosition = 0;
    st.description = {"DejaVu Sans", 9, 0x123456, 0xFFFFFF, false, true};
    st.separatorSize = 5;
    st.separatorColor = 0xFF0000;
    st.author = QString::fromUtf8("Zdjęcia: Jan Kowalski");
    ExportOptions &ex = settings.Export;
    ex.pdf = {false, "1200", "wysokość 800", 0, false, false, false};
    ex.html = {"640", "480", false, true, false, false};
    ASSERT_TRUE(write());

    WorkspaceSettings s2;
    // Reads into s2, so the settings can be compared with what the fixture wrote.
    ProgramGlobals again = reread(s2);
    EXPECT_FALSE(again.SprawdzNowaWersja);
    EXPECT_FALSE(again.MaxStart);
    EXPECT_EQ(again.CurrentProjectFile, g().CurrentProjectFile);
    EXPECT_EQ(again.BackupFolder, g().BackupFolder);
    EXPECT_EQ(again.PDFEXE, g().PDFEXE);
    EXPECT_EQ(again.PathPlikiProjektow, g().PathPlikiProjektow);
    EXPECT_EQ(again.PathAlbumyPDF, g().PathAlbumyPDF);
    EXPECT_EQ(again.PathHTML, g().PathHTML);
    EXPECT_EQ(again.SMTPSerwer, g().SMTPSerwer);
    EXPECT_EQ(again.SMTPUser, g().SMTPUser);
    EXPECT_EQ(again.SMTPPort, 465);
    EXPECT_EQ(again.SMTPOd, g().SMTPOd);
    EXPECT_EQ(again.SMTPEmail, g().SMTPEmail);
    EXPECT_TRUE(again.gSMTPSSL);
    EXPECT_EQ(again.SMTPKopiaDo, g().SMTPKopiaDo);
    EXPECT_EQ(again.MailTemat, g().MailTemat);
    EXPECT_EQ(again.MailTresc, g().MailTresc);
    EXPECT_TRUE(s2.WidokStyleLista);
    EXPECT_EQ(s2.Style, settings.Style);
    EXPECT_EQ(s2.Export, settings.Export);
    // The templates stay on one line each.
    EXPECT_TRUE(
        fileText().contains(QString::fromUtf8("MailTresc=Cześć,#rn#album {name}#n#w załączniku#r#pa\n")));
}

TEST_F(ConfigFileTest, KeysAndLinesTheProgramDoesNotWriteSurvive) {
    // 5000 two-byte UTF-8 letters, i.e. 10000 bytes on one line.
    const QString longAuthor(5000, QChar(u'ź'));
    WriteFileBytes(g().ConfigFile, QString::fromUtf8("; written by hand\n"
                                                     "[Ogolne]\n"
                                                     "MaxStart=0\n"
                                                     "Jezyk=PL\n"
                                                     "SprawdzNowaWersja=0\n"
                                                     "Autor=" +
                                                     longAuthor.toStdString() +
                                                     "\n"
                                                     "[Baza]\n"
                                                     "PathProjekty=C:\\Vellumo\\Projekty\n"
                                                     "PathPDF=/stare/pdf\n"
                                                     "[Aktualizacja]\n"
                                                     "Sprawdz=45000\n"
                                                     "[Inne]\n"
                                                     "klucz=wartość\n")
                                       .toUtf8());
    read();
    EXPECT_EQ(settings.Style.author, longAuthor); // no length limit
    EXPECT_FALSE(g().MaxStart);
    // The update check writes its date into the file during the run.
    QString text = fileText();
    // The file is edited between the read and the write. The expected 45123 shows the write merges
    // into the file as it is on disk then, not into what was seen at read time.
    text.replace("Sprawdz=45000", "Sprawdz=45123");
    WriteFileBytes(g().ConfigFile, text.toUtf8());

    ASSERT_TRUE(write());
    const QString out = fileText();
    // Foreign lines keep their places: the comment line and Jezyk stay before the program's keys,
    // and known keys such as MaxStart are updated where they already were.
    EXPECT_TRUE(
        out.startsWith("; written by hand\n[Ogolne]\nMaxStart=0\nJezyk=PL\nSprawdzNowaWersja=0\nAutor="));
    EXPECT_TRUE(out.contains("Autor=" + longAuthor + "\n"));
    // The program's own keys that were missing, such as Plik, are added after the foreign keys of
    // the same section.
    EXPECT_TRUE(out.contains("[Baza]\nPathProjekty=C:\\Vellumo\\Projekty\nPathPDF=/stare/pdf\nPlik=\n"));
    EXPECT_TRUE(out.contains("[Aktualizacja]\nSprawdz=45123\n"));
    EXPECT_TRUE(out.contains(QString::fromUtf8("[Inne]\nklucz=wartość\n")));
}

TEST_F(ConfigFileTest, MailTemplateEscaping) {
    // Each pair is checked in both directions. Traced: "\r\n\n\r\r\n" is CR LF, LF, CR, CR LF, so
    // it gives #rn#, #n#, #r#, #rn#. "\n\r" gives #n##r#, not #rn#, because only CR followed by LF
    // forms the pair.
    const std::pair<QString, QString> cases[] = {
        {"a\r\nb", "a#rn#b"}, {"a\rb", "a#r#b"},
        {"a\nb", "a#n#b"},    {"\r\n\n\r\r\n", "#rn##n##r##rn#"},
        {"\n\r", "#n##r#"},   {"bez zmian", "bez zmian"},
    };
    for (const auto &[plain, escaped] : cases) {
        EXPECT_EQ(EscapeMailTemplate(plain), escaped);
        EXPECT_EQ(UnescapeMailTemplate(escaped), plain);
    }
    // A template that holds the escape text itself reads back with a line break in its place.
    WriteFileBytes(g().ConfigFile, "[Poczta]\nMailTemat=Uwaga #n# to nowa linia\nMailTresc=x#rn#y#r#z\n");
    read();
    EXPECT_EQ(g().MailTemat, "Uwaga \n to nowa linia");
    EXPECT_EQ(g().MailTresc, "x\r\ny\rz");
}

// An empty template is written empty but is read back as the default, so it does not survive to
// the next run.
TEST_F(ConfigFileTest, EmptyTemplatesReadBackAsDefaults) {
    read();
    g().MailTemat.clear();
    g().MailTresc.clear();
    write();
    EXPECT_TRUE(fileText().contains("MailTemat=\nMailTresc=\n"));
    WorkspaceSettings s2;
    ProgramGlobals again = reread(s2);
    EXPECT_EQ(again.MailTemat, DefaultMailSubject());
    EXPECT_EQ(again.MailTresc, DefaultMailBody());
}

TEST_F(ConfigFileTest, IntegerAndBooleanForms) {
    struct Case {
        const char *text;
        int port;      // read as [Poczta] SMTPPort, default 587
        bool maxStart; // read as [Ogolne] MaxStart, default true
    };
    // Traced: "0x1D1" and "$1d1" are both hex for 465. Surrounding spaces are dropped, so " 7 "
    // gives 7. "4.5", "12abc", "0x" with no digits and "99999999999", which is beyond int, are all
    // rejected and keep the default 587. For MaxStart only an accepted 0 gives false, so "-5" and
    // "2" are true and rejected text keeps true.
    const Case cases[] = {{"465", 465, true},        {"0x1D1", 465, true}, {"$1d1", 465, true},
                          {"-5", -5, true},          {"0", 0, false},      {"2", 2, true},
                          {"abc", 587, true},        {"", 587, true},      {"4.5", 587, true},
                          {"12abc", 587, true},      {" 7 ", 7, true},     {"0x", 587, true},
                          {"99999999999", 587, true}};
    for (const Case &c : cases) {
        WriteFileBytes(g().ConfigFile,
                       QString("[Poczta]\nSMTPPort=%1\n[Ogolne]\nMaxStart=%1\n").arg(c.text).toUtf8());
        // A fresh object for each case, so a value left by the previous case cannot pass for the
        // default.
        ProgramGlobals fresh;
        fresh.ConfigFile = g().ConfigFile;
        WorkspaceSettings s;
        read(fresh, s);
        EXPECT_EQ(fresh.SMTPPort, c.port) << c.text;
        EXPECT_EQ(fresh.MaxStart, c.maxStart) << c.text;
    }
    // Colours are integers with red in the low byte.
    WriteFileBytes(g().ConfigFile, "[TitleSeperator]\nColor=$FF\n[TitleSettings]\nColorBG=0xE1FFFF\n");
    read();
    EXPECT_EQ(settings.Style.separatorColor, 255);
    // 0xE1FFFF is 14811135. Its low byte 0xFF is red, the middle 0xFF green and the high 0xE1,
    // i.e. 225, blue, which gives QColor(255, 255, 225).
    EXPECT_EQ(settings.Style.title.background, 14811135);
    EXPECT_EQ(TColorToQColor(settings.Style.title.background), QColor(255, 255, 225));
}

TEST_F(ConfigFileTest, FontStyleFlags) {
    struct Case {
        const char *bold, *italic;
        bool startBold, startItalic;
        bool wantBold, wantItalic;
    };
    // One flag set to 1 replaces both fields, clearing the other one, e.g. "1","0" turns a
    // starting italic off. Both 0 leaves the starting values untouched.
    const Case cases[] = {
        {"1", "1", false, false, true, true},
        {"1", "0", false, true, true, false},
        {"0", "1", true, false, false, true},
        {"0", "0", false, false, false, false},
        // Neither flag leaves the style as it was.
        {"0", "0", true, true, true, true},
    };
    for (const Case &c : cases) {
        WriteFileBytes(g().ConfigFile, QString("[TitleSettings]\nBold=%1\nItalic=%2\n[DescriptionSettings]\n"
                                               "Bold=%1\nItalic=%2\n")
                                           .arg(c.bold, c.italic)
                                           .toUtf8());
        WorkspaceSettings s;
        // The starting values are set before reading, so the table can show which cases keep them.
        s.Style.title.bold = s.Style.description.bold = c.startBold;
        s.Style.title.italic = s.Style.description.italic = c.startItalic;
        ProgramGlobals fresh;
        fresh.ConfigFile = g().ConfigFile;
        read(fresh, s);
        EXPECT_EQ(s.Style.title.bold, c.wantBold) << c.bold << c.italic;
        EXPECT_EQ(s.Style.title.italic, c.wantItalic) << c.bold << c.italic;
        EXPECT_EQ(s.Style.description.bold, c.wantBold);
        EXPECT_EQ(s.Style.description.italic, c.wantItalic);
    }
}

TEST_F(ConfigFileTest, PasswordNeverInTheFile) {
    read();
    g().SMTPPass = "tajne haslo";

    // Not to be kept: the file gets an empty value and the keyring nothing.
    g().gSMTPZapiszHaslo = false;
    ASSERT_TRUE(write());
    EXPECT_TRUE(fileText().contains("SMTPPass=\n"));
    EXPECT_FALSE(fileText().contains("tajne"));
    // Nothing is stored, not even an empty entry.
    EXPECT_TRUE(state.secrets.Secrets().empty());
    EXPECT_EQ(g().SMTPPass, "tajne haslo"); // still known for this run
    {
        WorkspaceSettings s;
        // With the flag off, the next run starts with no password.
        EXPECT_EQ(reread(s).SMTPPass, "");
    }

    // To be kept: the keyring holds it, the file still does not, and the next run finds it.
    g().gSMTPZapiszHaslo = true;
    ASSERT_TRUE(write());
    EXPECT_FALSE(fileText().contains("tajne"));
    ASSERT_EQ(state.secrets.Secrets().count(kSmtpPasswordSecret), 1u);
    EXPECT_EQ(state.secrets.Secrets().at(kSmtpPasswordSecret), "tajne haslo");
    WorkspaceSettings s2;
    ProgramGlobals next = reread(s2);
    EXPECT_EQ(next.SMTPPass, "tajne haslo");

    // The user no longer wants it kept: the next close removes it from the keyring.
    next.gSMTPZapiszHaslo = false;
    // Called directly on next and s2 because reread returns a copy that is not the fixture's
    // state.
    ASSERT_TRUE(ConfigReadWrite(false, next, s2, state.secrets));
    EXPECT_TRUE(state.secrets.Secrets().empty());
}

TEST_F(ConfigFileTest, PasswordWithoutKeyringIsKeptForTheRunOnly) {
    // A store built with true refuses the password, as KeyringRefusedPassword shows below.
    platform::MemorySecretStore noKeyring(true);
    read();
    g().gSMTPZapiszHaslo = true;
    g().SMTPPass = "tajne";
    ASSERT_TRUE(ConfigReadWrite(false, g(), settings, noKeyring));
    EXPECT_TRUE(fileText().contains("SMTPPass=\n"));
    EXPECT_TRUE(settings.KeyringRefusedPassword);
    // The password was not already in the file, so the refusal does not put it there.
    EXPECT_FALSE(settings.PasswordKeptInFile);
    EXPECT_EQ(g().SMTPPass, "tajne");
    ProgramGlobals next;
    next.ConfigFile = g().ConfigFile;
    WorkspaceSettings s;
    ConfigReadWrite(true, next, s, noKeyring);
    // The next run keeps the wish to store it, but has no password.
    EXPECT_TRUE(next.gSMTPZapiszHaslo);
    EXPECT_EQ(next.SMTPPass, "");
}

TEST_F(ConfigFileTest, PasswordOfAnOlderFileStaysUntilAKeyringTakesIt) {
    WriteFileBytes(g().ConfigFile, "[Poczta]\nSMTPUser=jan\nSMTPPass=stare haslo\ngSMTPZapiszHaslo=1\n");
    platform::MemorySecretStore noKeyring(true);
    // Runs on a machine without a keyring: each one finds the password and leaves it in the file.
    for (int run = 0; run < 2; ++run) {
        ProgramGlobals g1;
        g1.ConfigFile = g().ConfigFile;
        WorkspaceSettings s1;
        ConfigReadWrite(true, g1, s1, noKeyring);
        EXPECT_EQ(g1.SMTPPass, "stare haslo") << run;
        ASSERT_TRUE(ConfigReadWrite(false, g1, s1, noKeyring));
        EXPECT_TRUE(s1.KeyringRefusedPassword);
        EXPECT_TRUE(s1.PasswordKeptInFile);
        EXPECT_TRUE(fileText().contains("SMTPPass=stare haslo\n")) << run;
        EXPECT_FALSE(KeyringRefusalMessage(s1.PasswordKeptInFile).isEmpty());
    }
    // The user no longer wants it kept, or empties it: it leaves the file.
    for (auto change : {+[](ProgramGlobals &x) { x.gSMTPZapiszHaslo = false; },
                        +[](ProgramGlobals &x) { x.SMTPPass.clear(); }}) {
        WriteFileBytes(g().ConfigFile, "[Poczta]\nSMTPPass=stare haslo\ngSMTPZapiszHaslo=1\n");
        ProgramGlobals g2;
        g2.ConfigFile = g().ConfigFile;
        WorkspaceSettings s2;
        ConfigReadWrite(true, g2, s2, noKeyring);
        change(g2);
        ASSERT_TRUE(ConfigReadWrite(false, g2, s2, noKeyring));
        // Nothing is left to store, so nothing is refused.
        EXPECT_FALSE(s2.KeyringRefusedPassword);
        EXPECT_FALSE(fileText().contains("stare"));
    }
    // A keyring at last: it takes the password and the file lets it go.
    WriteFileBytes(g().ConfigFile, "[Poczta]\nSMTPPass=stare haslo\ngSMTPZapiszHaslo=1\n");
    ProgramGlobals g3;
    g3.ConfigFile = g().ConfigFile;
    WorkspaceSettings s3;
    // The fixture's store accepts, so the same file gives the password up to it.
    ConfigReadWrite(true, g3, s3, state.secrets);
    ASSERT_TRUE(ConfigReadWrite(false, g3, s3, state.secrets));
    EXPECT_FALSE(s3.KeyringRefusedPassword);
    EXPECT_FALSE(fileText().contains("stare"));
    EXPECT_EQ(state.secrets.Secrets().at(kSmtpPasswordSecret), "stare haslo");
}

TEST_F(ConfigFileTest, PasswordInAnOlderFileMovesToTheKeyring) {
    WriteFileBytes(g().ConfigFile, "[Poczta]\nSMTPPass=stare\ngSMTPZapiszHaslo=1\n");
    read();
    EXPECT_EQ(g().SMTPPass, "stare");
    ASSERT_TRUE(write());
    EXPECT_FALSE(fileText().contains("stare"));
    EXPECT_EQ(state.secrets.Secrets().at(kSmtpPasswordSecret), "stare");
}

TEST_F(ConfigFileTest, WriteThatCannotHappenReportsFailure) {
    read();
    // The settings folder is a plain file: nothing can be written below it, not even by root.
    const QString blocker = testsupport::TestDir() + "not-a-folder";
    WriteFileBytes(blocker, "keep");
    g().ConfigFile = blocker + "/config.ini";
    EXPECT_FALSE(write());
    // The failed write leaves the blocking file untouched.
    EXPECT_EQ(ReadFileBytes(blocker), "keep");
}

} // namespace

TEST_F(ConfigFileTest, AFullDiskKeepsTheFileByteForByteAndSaysWhyInPolish) {
    const QString dir = testsupport::TestDir();
    // Probes a subfolder first and skips the test where mounting is not permitted.
    if (!testsupport::TmpfsMount::Allowed(dir + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const QString folder = dir + "disk/";
        const testsupport::TmpfsMount mount(folder, 256);
        ASSERT_TRUE(mount.Mounted());
        g().ConfigFile = folder + "config.ini";
        g().SMTPEmail = "ja@example.org";
        // The first write fits, so the file exists and WriteFailure stays empty before the disk is
        // filled.
        ASSERT_TRUE(write());
        EXPECT_TRUE(settings.WriteFailure.isEmpty());
        const QByteArray kept = ReadFileBytes(g().ConfigFile);
        // A long mail text: the file no longer fits in what is left.
        g().MailTresc = QString(30000, QChar(u'ż'));
        mount.FillLeaving(disk.freeBytes);
        EXPECT_FALSE(write());
        EXPECT_EQ(settings.WriteFailure,
                  QString::fromUtf8("Nie można zapisać pliku: ") + g().ConfigFile + "\n\nBrak miejsca na dysku.");
        EXPECT_EQ(ReadFileBytes(g().ConfigFile), kept);
        // Hidden files are listed too, so any temporary file left by the failed write would break
        // the comparison.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"config.ini", "filler"}));
    }
}
