// The main window's update and spreadsheet-import commands, wired as the program wires them.
#include "app/AlbumWiring.h"
#include "app/ImportWiring.h"
#include "app/PhotoListWiring.h"
#include "app/StartFormUnit.h"
#include "app/UpdateWiring.h"

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ProductInfo.h"
#include "platform/Ui.h"
#include "tests/workspace/config/ConfigTestSupport.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/import/FormImportCSV.h"
#include "workspace/photolist/PhotoListEditor.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/update/UpdateCheck.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The fixture wires the album workspace first, because the import and the photo list take its
// model and controller. The update check and the import are wired as the main window wires them,
// and the scripted UI records every message, question and opened page.
class UpdateImportWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = testsupport::TestDir();
        UseFreshHome(env, home);
        QDir().mkpath(home + "Dokumenty");
        window = std::make_unique<TFormMainForm>();
        album = WireAlbumWorkspace(*window, new TFormUstawieniaProgramu(window.get()));
        WireUpdateCheck(*window);
        WireImportDescriptions(*window, album);
        photoList = WirePhotoList(*window, *album.Model, album.Controller);
        // ConfigFile is pointed at a file in home so that writeConfig and the update check share
        // it. FirstStartAndCloseKeepTheFirstCheckDay shows that FormActivate replaces it with the
        // settings-folder path.
        state.globals.ConfigFile = home + "config.ini";
    }
    void TearDown() override { window.reset(); }

    // The title "old" goes into both Item.Title and the SubTitle sub-item, so a test can see
    // whether an import changed a photo.
    album::PhotoEntry photo(const QString &name) {
        album::PhotoEntry p;
        p.SubItems[album::SubFileName] = name;
        p.SubItems[album::SubPath] = "/zdjecia/" + name;
        p.Item.Title = p.SubItems[album::SubTitle] = "old";
        return p;
    }
    void writeConfig(const QString &server, int day) {
        platform::IniFile ini(state.globals.ConfigFile);
        ini.WriteString("Aktualizacja", "Serwer", server);
        ini.WriteInteger("Aktualizacja", "Sprawdz", day);
        // ASSERT_TRUE inside a void helper only returns from the helper; the test then continues
        // with whatever config was saved.
        ASSERT_TRUE(ini.Save());
    }

    EnvOverride env;
    QString home;
    ProgramState state;
    platform::ScopedScriptedUi ui;
    std::unique_ptr<TFormMainForm> window;
    AlbumWorkspace album;
    PhotoListWorkspace photoList;
};

TEST_F(UpdateImportWiringTest, ImportedRowsChangeMatchingPhotosAndMarkTheAlbum) {
    album.Model->AppendPhoto(photo("beach.jpg"));
    album.Model->AppendPhoto(photo("gory.jpg"));
    album.Model->AppendPhoto(photo("inne.jpg"));
    // The flag is cleared after the photos are appended, so Modified later reflects only the
    // import.
    album.Model->SetModified(false);
    // Row 0 is selected so that the details panel shows beach.jpg and can be checked after the
    // import.
    photoList.Editor->SelectionChangedByView({0});
    ASSERT_EQ(window->AdvEditTutul->text(), "old");
    // The modal sets the sheet path, presses Button2Click, and then runs ImportujDane, in the
    // order a user would. It returns the form's own result to the caller.
    ui->AnswerModal([](QDialog *d) {
        auto *form = qobject_cast<TFormImportCSV *>(d);
        EXPECT_NE(form, nullptr);
        EXPECT_TRUE(form->CSVFileName->text().isEmpty()); // reset before it is shown
        form->CSVFileName->setText(QStringLiteral(VELLUMO_SOURCE_DIR "/tests/workspace/import/titles.xls"));
        form->Button2Click();
        form->ImportujDane(true);
        return form->result();
    });
    window->ImportujopisyzdjzplikuCSV1->trigger();
    // beach.jpg twice (two rows), GORY.JPG once.
    EXPECT_EQ(ui->Messages().value(1),
              QString::fromUtf8("Dane zostały zaktualizowane.\n\nLiczba zmodyfikowanych opisów: 3"));
    EXPECT_EQ(album.Model->Photo(0).Item.Title, QString::fromUtf8("Plaża o zmierzchu"));
    EXPECT_EQ(album.Model->Photo(1).Item.Description, QString::fromUtf8("Tatry zimą"));
    EXPECT_EQ(album.Model->Photo(2).Item.Title, "old");
    // Closing now asks to save the imported texts.
    EXPECT_TRUE(album.Model->Modified());
    EXPECT_TRUE(window->Modified);
    // The details panel shows the selected photo's imported title.
    EXPECT_EQ(window->AdvEditTutul->text(), QString::fromUtf8("Plaża o zmierzchu"));

    // Closed without an import: nothing changes and nothing is said.
    ui->ClearHistory();
    // A rejected dialog produces no message, and the history was cleared just before so that
    // earlier messages cannot hide this.
    ui->AnswerModal([](QDialog *) { return int(QDialog::Rejected); });
    window->ImportujopisyzdjzplikuCSV1->trigger();
    EXPECT_TRUE(ui->Messages().isEmpty());
}

// Sheets with some of the columns: the import changes only the texts of the chosen columns (a chosen
// column's empty cell gives an empty text) and counts only the photos it changed.
TEST_F(UpdateImportWiringTest, ImportChangesOnlyTheMappedTexts) {
    const QString none = QStringLiteral("(brak)");
    // "(brak)" means no column is chosen. file_and_title sets only beach.jpg's title, so 1 change.
    // one_column maps nothing, so 0 changes. file_and_description changes the descriptions of
    // beach.jpg and gory.jpg, gory.jpg's to an empty text from its empty cell, so 2 changes.
    const struct Case {
        const char *file;
        QString title, description;       // the column chosen in each list
        QStringList titles, descriptions; // of beach.jpg, gory.jpg, inne.jpg afterwards
        int changes;
    } cases[] = {
        {"file_and_title.xls",
         QString::fromUtf8("Tytuł"),
         none,
         {QString::fromUtf8("Plaża"), QString::fromUtf8("stary tytuł"), "inny"},
         {"stary opis", "stary opis", "inny opis"},
         1},
        {"one_column.xls",
         none,
         none,
         {QString::fromUtf8("stary tytuł"), QString::fromUtf8("stary tytuł"), "inny"},
         {"stary opis", "stary opis", "inny opis"},
         0},
        {"file_and_description.xls",
         none,
         "Opis",
         {QString::fromUtf8("stary tytuł"), QString::fromUtf8("stary tytuł"), "inny"},
         {"Nowy opis", "", "inny opis"},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts again from the same three photos, with the flag and the message history
        // cleared, so that counts and texts from one case do not carry into the next.
        album.Model->RemovePhotos({0, 1, 2});
        ASSERT_EQ(album.Model->PhotoCount(), 0);
        for (const char *name : {"beach.jpg", "gory.jpg"}) {
            album::PhotoEntry p = photo(name);
            // Item.Title, SubTitle and SubTitleCopy all start with the same text, and every one of
            // them is checked after the import.
            p.Item.Title = p.SubItems[album::SubTitle] = p.SubItems[album::SubTitleCopy] =
                QString::fromUtf8("stary tytuł");
            p.Item.Description = p.SubItems[album::SubDescription] = "stary opis";
            album.Model->AppendPhoto(p);
        }
        album::PhotoEntry other = photo("inne.jpg");
        other.Item.Title = other.SubItems[album::SubTitle] = other.SubItems[album::SubTitleCopy] = "inny";
        other.Item.Description = other.SubItems[album::SubDescription] = "inny opis";
        album.Model->AppendPhoto(other);
        album.Model->SetModified(false);
        ui->ClearHistory();
        // c is captured by reference. This is safe because the modal runs inside trigger(), within
        // the same loop pass.
        ui->AnswerModal([&c](QDialog *d) {
            auto *form = qobject_cast<TFormImportCSV *>(d);
            form->CSVFileName->setText(QStringLiteral(VELLUMO_SOURCE_DIR "/tests/workspace/import/") +
                                       QString::fromLatin1(c.file));
            form->Button2Click();
            form->AdvComboBoxPoleTytul->setCurrentText(c.title);
            form->AdvComboBoxPoleOpis->setCurrentText(c.description);
            // For a combo box that is not editable, setCurrentText only selects an item that
            // exists, so these checks confirm that the sheet offered the column.
            EXPECT_EQ(form->AdvComboBoxPoleTytul->currentText(), c.title);
            EXPECT_EQ(form->AdvComboBoxPoleOpis->currentText(), c.description);
            form->ImportujDane(true);
            return form->result();
        });
        window->ImportujopisyzdjzplikuCSV1->trigger();
        EXPECT_EQ(ui->Messages().value(1),
                  QString::fromUtf8("Dane zostały zaktualizowane.\n\nLiczba zmodyfikowanych opisów: ") +
                      QString::number(c.changes));
        for (int i = 0; i < 3; ++i) {
            const album::PhotoEntry p = album.Model->Photo(i);
            EXPECT_EQ(p.Item.Title, c.titles[i]) << i;
            EXPECT_EQ(p.SubItems[album::SubTitle], c.titles[i]) << i;
            EXPECT_EQ(p.SubItems[album::SubTitleCopy], c.titles[i]) << i;
            EXPECT_EQ(p.Item.Description, c.descriptions[i]) << i;
            EXPECT_EQ(p.SubItems[album::SubDescription], c.descriptions[i]) << i;
        }
        // The album counts as modified exactly when at least one photo changed.
        EXPECT_EQ(album.Model->Modified(), c.changes > 0);
    }
}

TEST_F(UpdateImportWiringTest, MenuOpensTheUpdatePageWithoutAQuery) {
    // Sprawdz is set to day 5; reading it back unchanged shows that the menu command does not move
    // the next automatic check.
    writeConfig("https://127.0.0.1:9/vl/", 5);
    window->Sprawdczyjestnowawersja1->trigger();
    EXPECT_EQ(ui->ShellOpened(), QStringList{"https://127.0.0.1:9/vl/update.php?id=VL&ver=1.1.3.0"});
    EXPECT_EQ(platform::IniFile(state.globals.ConfigFile).ReadInteger("Aktualizacja", "Sprawdz", 0), 5);
}

TEST_F(UpdateImportWiringTest, WithoutAnUpdateServerTheMenuSaysSo) {
    // The test is skipped when the build names a web address, so it runs only in builds without
    // one.
    if (!platform::ProductWebAddress().isEmpty())
        GTEST_SKIP() << "this build names a web address";
    writeConfig(QString(), 5);
    window->Sprawdczyjestnowawersja1->trigger();
    EXPECT_TRUE(ui->ShellOpened().isEmpty());
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages().front().startsWith(QString::fromUtf8("Nie ustawiono serwera aktualizacji")));

    // The automatic check, with its day long past, asks nobody either.
    ui->ClearHistory();
    // The check day is 30 days in the past, so the check is due, yet with no server it records
    // nothing at all.
    writeConfig(QString(), update::DayNumber(QDate::currentDate()) - 30);
    window->Hooks.AutomaticUpdateCheck();
    EXPECT_TRUE(ui->History().empty());
}

TEST_F(UpdateImportWiringTest, FirstStartAndCloseKeepTheFirstCheckDay) {
    // The clock is pinned so that the first check day written on close can be computed exactly, as
    // the pinned day's number plus 4.
    const platform::PinnedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    window->FormActivate(); // no config.ini yet
    const QString config = home + ".config/qorvix/Vellumo/config.ini";
    ASSERT_EQ(state.globals.ConfigFile, config);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(platform::IniFile(config).ReadInteger("Aktualizacja", "Sprawdz", 0),
              update::DayNumber(QDate(2026, 3, 10)) + 4);
    EXPECT_TRUE(platform::IniFile(config).ReadBool("Ogolne", "SprawdzNowaWersja", false));
}

TEST_F(UpdateImportWiringTest, AutomaticCheckAsksAndOpensThePageOnYes) {
    QProcess server;
    // The reply server prints its port on the first line. Start and that first output are each
    // given up to ten seconds.
    server.start("/usr/bin/python3", {VELLUMO_SOURCE_DIR "/tests/workspace/update/reply_server.py"});
    ASSERT_TRUE(server.waitForStarted(10000) && server.waitForReadyRead(10000));
    const int port = server.readLine().trimmed().toInt();
    const QString base = QStringLiteral("http://127.0.0.1:%1/newline/").arg(port);
    // A check day of yesterday makes the automatic check due.
    writeConfig(base, update::DayNumber(QDate::currentDate()) - 1);

    ui->AnswerQuestion(platform::Answer::Yes);
    window->Hooks.AutomaticUpdateCheck();
    ASSERT_EQ(ui->Questions(), QStringList{"Jest nowa wersja programu"});
    EXPECT_EQ(ui->History().front().caption, "Pytanie");
    EXPECT_EQ(ui->ShellOpened(), QStringList{base + "update.php?id=VL&ver=1.1.3.0"});

    // A week of rest now: the next activation asks nothing.
    ui->ClearHistory();
    // The second call runs while the server is still up, so its silence comes from the check day
    // that the first check stored, not from a failed connection.
    window->Hooks.AutomaticUpdateCheck();
    EXPECT_TRUE(ui->History().empty());
    // The server is killed and then waited for, so the test does not leave the process behind.
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
