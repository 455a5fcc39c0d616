/*
 * Checks that the album wiring on the main window reopens the project named in config.ini when the
 * window activates, starts a new album with its properties dialog when that file is missing, and
 * rebuilds the projects tree after the settings dialog changes the projects folder. Each test
 * writes config.ini into the settings folder that SetUp creates, and only then calls FormActivate,
 * which reads it. The scripted UI from MainWindowSurroundings answers the questions, modal
 * dialogs, paths and colours, and records the messages that the assertions read. The settings
 * dialog is created with the window as its parent and is never deleted on its own.
 */
#include "app/AlbumWiring.h"

#include "app/StartFormUnit.h"
#include "archive/DA_Baza.h"
#include "photos/ThumbnailCache.h"
#include "platform/Ui.h"
#include "tests/app/AppTestSupport.h"
#include "tests/workspace/config/ConfigTestSupport.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/ProjectFile.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/tree/AlbumTree.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window with the album wiring, over a fresh HOME and program-wide objects.
class AlbumWiringTest : public ::testing::Test, protected MainWindowSurroundings {
protected:
    // The settings folder is created first so that writeConfig can later place config.ini in it.
    // The same settings dialog is handed to WireAlbumWorkspace and kept here, so tests can compare
    // the modal dialog against it and click its buttons.
    void SetUp() override {
        QDir().mkpath(settingsFolder());
        window = std::make_unique<TFormMainForm>();
        settings = new TFormUstawieniaProgramu(window.get());
        album = WireAlbumWorkspace(*window, settings);
    }
    void TearDown() override { window.reset(); }
    // The path ends in a slash so that file names can be appended directly, as writeConfig does
    // with config.ini.
    QString settingsFolder() const { return home + ".config/qorvix/Vellumo/"; }
    QString projects() const { return home + "projekty/"; }
    // config.ini naming the projects folder and an open project.
    void writeConfig(const QString &openProject) {
        QDir().mkpath(projects());
        WriteFileBytes(settingsFolder() + "config.ini", "[Baza]\nPlik=" + openProject.toUtf8() +
                                                            "\nPathPlikiProjektow=" + projects().toUtf8() +
                                                            "\n");
    }

    std::unique_ptr<TFormMainForm> window;
    TFormUstawieniaProgramu *settings = nullptr;
    AlbumWorkspace album;
};

} // namespace

// lato.album is written by the program's own project writer with two photos; zima.album is a bare
// album element with no photos. The tree therefore gets two children, with Lato first and counted
// as 2.
TEST_F(AlbumWiringTest, StartReopensTheProjectAndShowsIt) {
    writeConfig(projects() + "lato.album");
    album::AlbumData a;
    a.Name = "Lato";
    a.Photos.resize(2);
    a.Photos[0].SubItems[album::SubPath] = "/a.jpg";
    a.Photos[1].SubItems[album::SubPath] = "/b.jpg";
    album::Renumber(a);
    ASSERT_TRUE(album::WriteProjectFile(projects() + "lato.album", a, nullptr));
    WriteFileBytes(projects() + "zima.album", "<Album AlbumName=\"Zima\"/>");

    window->FormActivate();
    EXPECT_TRUE(ui->Messages().isEmpty());
    EXPECT_EQ(window->windowTitle(), "Vellumo  [Lato]");
    EXPECT_EQ(window->HTMLabel1->text(), "Nazwa albumu: <a href=\"zmien\">Lato</a>");
    EXPECT_EQ(
        window->AdvOfficePager1->tabText(window->AdvOfficePager1->indexOf(window->AdvOfficePagerImagesToPDF)),
        QString::fromUtf8("Lista zdjęć w albumie [2]"));
    EXPECT_EQ(window->ListViewImages->topLevelItemCount(), 2);
    // The list's columns are the photo's sub-items shifted one place to the right, so the path
    // sub-item is read from column 1 + SubPath.
    EXPECT_EQ(window->ListViewImages->topLevelItem(1)->text(1 + album::SubPath), "/b.jpg");
    EXPECT_EQ(window->AdvEditNazwaAlbumu->text(), "Lato");
    EXPECT_FALSE(window->Modified);

    QTreeWidgetItem *root = window->ProjectsRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Projekty [" + projects() + "]");
    ASSERT_EQ(root->childCount(), 2);
    // A tree node's text is the album name followed by its photo count in brackets.
    EXPECT_EQ(root->child(0)->text(0), "Lato (2)");
    EXPECT_EQ(window->TreeViewAlbumy->currentItem(), root->child(0));
    // The node of the project just opened is the one that shows the open-album image.
    EXPECT_EQ(album.Tree->Node({0, 0}).ImageIndex, tree::ImgOpen);

    // An edit of the album name marks the window modified; closing asks, and Cancel keeps it open.
    window->AdvEditNazwaAlbumu->setText("Lato 2");
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(window->windowTitle(), "Vellumo  [Lato 2*]");
    // The answer is queued before close() so the save question gets Cancel, and close() then
    // returns false.
    ui->AnswerQuestion(platform::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ui->Questions(),
              QStringList{QString::fromUtf8("Wprowadzono zmiany do albumu. Czy zapisać zmiany?")});
}

// The missing file gives two messages and then opens the settings dialog as a modal on its album
// page only; rejecting that dialog leaves an unnamed new album and no current project file.
TEST_F(AlbumWiringTest, MissingProjectStartsANewAlbumWithItsProperties) {
    writeConfig(projects() + "nie ma.album");
    // The album properties: the settings dialog on its album page, here left with "Zamknij".
    bool shown = false;
    ui->AnswerModal([&](QDialog *d) {
        shown = true;
        EXPECT_EQ(d, settings);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Właściwości albumu"));
        EXPECT_EQ(settings->PageControl->currentWidget()->objectName(), "TabSheetAlbumInfo");
        EXPECT_EQ(settings->PageControl->count(), 1) << "only the album page is offered";
        return int(QDialog::Rejected);
    });
    window->FormActivate();
    EXPECT_EQ(ui->Messages(), (QStringList{"Brak pliku:\n\n" + projects() + "nie ma.album",
                                           "Utworzony zostanie nowy album."}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(window->windowTitle(), "Vellumo  [nowy album]");
    EXPECT_EQ(state.globals.CurrentProjectFile, "");
}

// The modal clicks Browse, which takes the queued path, and then Button1, and it returns whatever
// result those clicks left on the dialog. The stored folder gains a trailing slash, and the tree
// is rebuilt with the one album found there, counted as 0 because the file lists no photos.
TEST_F(AlbumWiringTest, SettingsMenuRebuildsTheChangedBranch) {
    writeConfig("");
    window->FormActivate();
    const QString other = home + "inne projekty";
    QDir().mkpath(other);
    WriteFileBytes(other + "/x.album", "<Album AlbumName=\"X\"/>");
    ui->AnswerPath(other);
    ui->AnswerModal([](QDialog *d) {
        d->findChild<QToolButton *>("AdvDirectoryEditFolderNaProjektyBrowse")->click();
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    window->Ustawieniaprogramu1->trigger();
    EXPECT_EQ(state.globals.PathPlikiProjektow, other + "/");
    ASSERT_EQ(window->ProjectsRoot->childCount(), 1);
    EXPECT_EQ(window->ProjectsRoot->child(0)->text(0), "X (0)");

    // The dialog edits the window's photo style, which config.ini keeps.
    ui->AnswerColor(QColor(1, 2, 3));
    // Button4 asks for a colour, and the queued colour becomes the title background of the
    // window's own Settings, converted by QColorToTColor.
    settings->Button4->click();
    EXPECT_EQ(window->Settings.Style.title.background, QColorToTColor(QColor(1, 2, 3)));
    // The workspace found on the window is still the one wired in SetUp, so the settings command
    // did not wire a second controller.
    EXPECT_EQ(FindAlbumWorkspace(*window).Controller, album.Controller);
}
