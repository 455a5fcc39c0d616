/*
 * Drives the real TFormMainForm against a fresh home folder and a scripted UI supplied by
 * MainWindowSurroundings. It checks what the first activation creates, what closing writes to
 * config.ini, and which messages and questions reach the user. The form's Hooks replace project
 * loading, resetting, the save question and the update check, so each test steers one path.
 * configKeys and configValue read config.ini back as raw text, so the tests pin both key order and
 * exact values. The remaining tests check menu captions, named controls and the about box's
 * description HTML.
 */
#include "app/StartFormUnit.h"

#include "app/about/FormOProgramie.h"
#include "archive/DA_Baza.h"
#include "photos/ThumbnailCache.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "tests/app/AppTestSupport.h"
#include "tests/workspace/config/ConfigTestSupport.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A fresh HOME, fresh program-wide objects and a scripted UI for each test.
class MainWindowTest : public ::testing::Test, protected MainWindowSurroundings {
protected:
    void SetUp() override { window = std::make_unique<TFormMainForm>(); }
    void TearDown() override { window.reset(); }
    // home must end with a slash, since the folder names are joined to it by plain concatenation.
    QString settingsFolder() const { return home + ".config/qorvix/Vellumo/"; }
    QString configFile() const { return settingsFolder() + "config.ini"; }
    // The sections and keys of config.ini in file order.
    QStringList configKeys() {
        QStringList out;
        const QStringList lines =
            QString::fromUtf8(ReadFileBytes(configFile())).split('\n', Qt::SkipEmptyParts);
        // Section headers are kept whole and key lines are cut at the first '=', so "SMTPPort=25"
        // yields "SMTPPort". Keys repeated in several sections, such as Position, appear once per
        // section, so comparing the whole list also checks which section each key sits under.
        for (const QString &line : lines)
            out << (line.startsWith('[') ? line : line.section('=', 0, 0));
        return out;
    }
    // Returns the value from the first line anywhere in the file that starts with key and '=',
    // whatever its section. For a key found in several sections, such as ScaleMaxW, only the first
    // occurrence is seen. An absent key gives "<missing>".
    QString configValue(const QString &key) {
        const QStringList lines = QString::fromUtf8(ReadFileBytes(configFile())).split('\n');
        for (const QString &line : lines)
            if (line.startsWith(key + '='))
                return line.mid(key.size() + 1);
        return "<missing>";
    }

    std::unique_ptr<TFormMainForm> window;
};

// Every section and key that closing writes, in file order; repeated names belong to different
// sections.
const QStringList kEveryKey = {"[Ogolne]",
                               "SprawdzNowaWersja",
                               "MaxStart",
                               "Autor",
                               "WidokStyleLista",
                               "[Baza]",
                               "Plik",
                               "BackupFolder",
                               "PDFEXE",
                               "PathPlikiProjektow",
                               "PathAlbumyPDF",
                               "PathHTML",
                               "[Poczta]",
                               "SMTPSerwer",
                               "SMTPUser",
                               "SMTPPort",
                               "gSMTPSSL",
                               "gSMTPZapiszHaslo",
                               "SMTPPass",
                               "SMTPOd",
                               "SMTPEmail",
                               "SMTPKopiaDo",
                               "MailTemat",
                               "MailTresc",
                               "[DescriptionSettings]",
                               "Position",
                               "Name",
                               "Size",
                               "Color",
                               "ColorBG",
                               "Bold",
                               "Italic",
                               "[TitleSettings]",
                               "Position",
                               "Name",
                               "Size",
                               "Color",
                               "ColorBG",
                               "Bold",
                               "Italic",
                               "[TitleSeperator]",
                               "Size",
                               "Color",
                               "[Vellumo]",
                               "Scale",
                               "ScaleMaxW",
                               "ScaleMaxH",
                               "ShowStartPage",
                               "PolozenieAutora",
                               "PokazTytul",
                               "PokazOpis",
                               "[Skalowanie]",
                               "ScaleMaxW",
                               "ScaleMaxH",
                               "PolozenieTytulu",
                               "PolozenieTytuluGora",
                               "AddAutorInfo",
                               "Ramka"};

TEST_F(MainWindowTest, FirstStartWithEmptyHome) {
    EXPECT_EQ(state.globals.ProgramVersion, "1.1.3.0");
    window->FormActivate();

    for (const QString &folder : {settingsFolder(), settingsFolder() + "miniatury/",
                                  home + QString::fromUtf8("Dokumenty/Vellumo/Projekty Albumów/"),
                                  home + "Dokumenty/Vellumo/Albumy PDF/"})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // Activation creates the folders but writes no config; the file first appears when the window
    // closes.
    EXPECT_FALSE(QFileInfo::exists(configFile()));
    EXPECT_EQ(window->ThumbnailFolder, settingsFolder() + "miniatury/");
    EXPECT_EQ(thumbnails.Folder, window->ThumbnailFolder);
    EXPECT_EQ(window->OldConfigFile, configFile());
    EXPECT_EQ(state.globals.pBaza, &archive);
    EXPECT_EQ(state.lang.LanguageCode(), "PL");
    EXPECT_TRUE(ui->History().empty());              // no project, no message
    EXPECT_TRUE(window->SpeedButton39->isChecked()); // large icons
    EXPECT_FALSE(window->SpeedButton35->isChecked());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(window->FirstActivation());
    EXPECT_EQ(window->windowTitle(), "Vellumo");
    EXPECT_EQ(window->AdvOfficePager1->tabText(0), QString::fromUtf8("Lista zdjęć w albumie [0]"));
}

TEST_F(MainWindowTest, CloseWritesEveryKeyInOrder) {
    window->FormActivate();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(configKeys(), kEveryKey);
    EXPECT_EQ(configValue("WidokStyleLista"), "0");
    EXPECT_EQ(configValue("PathPlikiProjektow"),
              home + QString::fromUtf8("Dokumenty/Vellumo/Projekty Albumów/"));
    EXPECT_EQ(configValue("PathAlbumyPDF"), home + "Dokumenty/Vellumo/Albumy PDF/");
    // config.ini can hold SMTPPass, so neither group nor others may read it.
    EXPECT_EQ(QFileInfo(configFile()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(MainWindowTest, OlderFilesPasswordWithoutKeyringIsKeptAndToldOnce) {
    QDir().mkpath(settingsFolder());
    WriteFileBytes(configFile(), "[Poczta]\nSMTPPass=stare haslo\ngSMTPZapiszHaslo=1\n");
    platform::MemorySecretStore noKeyring(true);
    // noKeyring replaces the installed secret store for the two writes, and the previous store is
    // put back before the checks, so later tests see the usual store.
    platform::SecretStore *previous = platform::InstallSecretStore(&noKeyring);
    window->FormActivate();
    EXPECT_TRUE(window->WriteConfig());
    // Writing twice checks that the refusal is reported only once, while the old password stays in
    // config.ini.
    EXPECT_TRUE(window->WriteConfig());
    platform::InstallSecretStore(previous);
    EXPECT_EQ(configValue("SMTPPass"), "stare haslo");
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_EQ(ui->Messages().front(), KeyringRefusalMessage(true));
    EXPECT_TRUE(ui->Messages().front().contains(QString::fromUtf8("magazynie haseł")));
}

TEST_F(MainWindowTest, CancelInTheSaveQuestionWritesNothing) {
    // Only Cancel stops the close; Yes and No both let it go on, which is why No below closes the
    // window and writes every key.
    window->Hooks.ConfirmSaveChanges = [] {
        return platform::Ui::Get().Question(
                   QString::fromUtf8("Wprowadzono zmiany do albumu. Czy zapisać zmiany?"), "Pytanie",
                   platform::QuestionButtons::YesNoCancel) != platform::Answer::Cancel;
    };
    window->FormActivate();
    // The answer is set before close() because the question is asked inside it.
    ui->AnswerQuestion(platform::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ui->Questions().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(configFile()));

    ui->AnswerQuestion(platform::Answer::No);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(configKeys(), kEveryKey);
}

TEST_F(MainWindowTest, StartWithAMissingProject) {
    QDir().mkpath(settingsFolder());
    const QString gone = home + "Dokumenty/wakacje.album";
    // WidokStyleLista=1 asks for the detailed list, and Plik names a project that does not exist.
    WriteFileBytes(configFile(), ("[Baza]\nPlik=" + gone + "\n[Ogolne]\nWidokStyleLista=1\n").toUtf8());
    int resets = 0;
    window->Hooks.LoadProject = [](const QString &path) {
        platform::Ui::Get().Message("Brak pliku:\n\n" + path, {});
        return false;
    };
    window->Hooks.ResetToNewAlbum = [&] {
        ++resets;
        // Clearing the current project file here is what makes close write an empty Plik.
        state.globals.CurrentProjectFile.clear();
    };
    window->FormActivate();
    // The hook's own message comes first, then the flow's note that a new album will be created.
    EXPECT_EQ(ui->Messages(), QStringList({"Brak pliku:\n\n" + gone, "Utworzony zostanie nowy album."}));
    EXPECT_EQ(resets, 1);
    // The detailed list was asked for: it stays.
    EXPECT_TRUE(window->SpeedButton35->isChecked());
    window->close();
    EXPECT_EQ(configValue("WidokStyleLista"), "1");
    EXPECT_EQ(configValue("Plik"), "");
}

TEST_F(MainWindowTest, ActivationsFromTheProgramsOwnWindowsOnly) {
    int checks = 0;
    window->Hooks.AutomaticUpdateCheck = [&] { ++checks; };
    window->show();
    // Showing the window and waiting for it to become active runs the first activation through the
    // window's own activation handling, without calling FormActivate.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_FALSE(window->FirstActivation());
    EXPECT_EQ(checks, 1);

    // A dialog of the program closes: the window's activation work runs again.
    QDialog dialog(window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.close();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Lets the activation event reach the window before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(checks, 2);
    window->close();
}

TEST_F(MainWindowTest, HelpSampleAlbumAndAbout) {
    window->FormActivate();
    window->Pomocdoprogramu1->trigger();
    window->Przykadowyalbum1->trigger();
    const QString folder = platform::ProgramFolderPath();
    // Help and the sample album are opened with the shell from the program folder, and the
    // scripted UI records them in that order.
    EXPECT_EQ(ui->ShellOpened(), QStringList({folder + "help.html", folder + "vellumo.pdf"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "help.html"));

    int result = -1;
    // Answers the about dialog while it is modal; Accepted after Escape, rather than Rejected,
    // shows that Esc is routed to Zamknij.
    ui->AnswerModal([&](QDialog *d) {
        auto *about = qobject_cast<TFormOProgramie *>(d);
        EXPECT_NE(about, nullptr);
        if (about)
            EXPECT_EQ(about->Button1->text(), "Zamknij");
        QTest::keyClick(d, Qt::Key_Escape); // Esc presses "Zamknij"
        result = d->result();
        return result;
    });
    window->Oprogramie1->trigger();
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().kind, "modal");
    EXPECT_EQ(ui->History().back().caption, "O programie");
}

TEST(AboutBox, LinksToTheWebAddressOnlyWhenThereIsOne) {
    // With no web address the description keeps the version but has no link and no "Strona
    // programu" text. A given address is HTML-escaped inside the href, & becoming &amp;.
    const QString none = TFormOProgramie::DescriptionHtml("1.1.3.0", QString());
    EXPECT_TRUE(none.contains("1.1.3.0"));
    EXPECT_FALSE(none.contains("<a "));
    EXPECT_FALSE(none.contains("Strona programu"));
    const QString with = TFormOProgramie::DescriptionHtml("1.1.3.0", "https://example.org/a&b");
    EXPECT_TRUE(with.contains("<a href=\"https://example.org/a&amp;b\">"));
}

TEST_F(MainWindowTest, MenusAndNamedControls) {
    const std::pair<const char *, const char *> items[] = {
        {"Nowy1", "Nowy projekt..."},
        {"Otwrz1", "Otwórz projekt..."},
        {"Zapisz1", "Zapisz projekt"},
        {"WaciwocialbumuPDF1", "Właściwości albumu ..."},
        {"ImportujprojektyialbumyzprogramuVellumo1", "Importuj projekty i albumy PDF z wersji 1.0  ..."},
        {"Koniec1", "Zakończ"},
        {"Ustawieniaprogramu1", "Ustawienia programu..."},
        {"Pomocdoprogramu1", "Pomoc do programu"},
        {"Przykadowyalbum1", "Przykładowy album"},
        {"Sprawdczyjestnowawersja1", "Sprawdź czy jest nowa wersja"},
        {"Oprogramie1", "O programie ..."},
    };
    // Each menu action is found by object name, so a renamed object fails the lookup rather than
    // the caption check.
    for (const auto &[name, caption] : items) {
        auto *a = window->findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(a->isVisible()) << name;
    }
    EXPECT_FALSE(window->Zapiszjako1->isVisible());
    EXPECT_EQ(window->TreeViewAlbumy->topLevelItemCount(), 2);
    EXPECT_FALSE(window->TreeViewAlbumy->rootIsDecorated());
    EXPECT_EQ(window->TreeViewAlbumy->topLevelItem(1)->data(0, TFormMainForm::StateIndexRole).toInt(), 2);
    EXPECT_EQ(window->findChild<QTreeWidget *>("ListViewImages"), window->ListViewImages);
    EXPECT_EQ(window->ListViewImages->columnCount(), 11);
    EXPECT_FALSE(window->SpeedButtonIMGDelete->isEnabled());
    EXPECT_TRUE(window->AdvEditNazwaAlbumu->isHidden());
    EXPECT_EQ(window->wprawo1->property("Tag").toInt(), 1);
    EXPECT_EQ(window->odwrpoziomo1->property("Tag").toInt(), 4);
}

TEST_F(MainWindowTest, ZakonczClosesThroughTheSameQuestion) {
    int asked = 0;
    // The first question answers false and every later one true, since ++asked > 1 holds only from
    // the second call on.
    window->Hooks.ConfirmSaveChanges = [&] { return ++asked > 1; };
    window->FormActivate();
    window->show();
    window->Koniec1->trigger();
    // Zakończ goes through the same question as closing the window: when it is refused, the window
    // stays and no config is written.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(configFile()));
    window->Koniec1->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(configFile()));
}

} // namespace
