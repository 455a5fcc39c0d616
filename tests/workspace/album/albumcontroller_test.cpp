/*
 * Drives AlbumController with a real AlbumModel and a scripted UI. Each test queues answers for
 * questions and file dialogs, runs a command or a load, then checks the model, the current project
 * file read through G(), the recorded messages and dialogs, and the bytes on disk. openSavedAlbum
 * writes a two-photo project and loads it, so a test can start from an album that is saved and
 * unchanged. Queued answers are taken in order, and AllAnswersUsed tells whether every queued
 * answer was consumed.
 */
#include "workspace/album/AlbumController.h"

#include "platform/Ui.h"
#include "workspace/album/ProjectFile.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include "TmpfsMount.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace album;
using namespace albumtest;
using platform::Answer;

namespace {

// Compared in full wherever a test expects the controller to ask whether to save changes.
const QString kSaveQuestion = QString::fromUtf8("Wprowadzono zmiany do albumu. Czy zapisać zmiany?");

class AlbumControllerTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        controller = std::make_unique<AlbumController>(model);
    }
    // An album with two photos, saved to a project file and unchanged.
    QString openSavedAlbum(const QString &name = "Zapisany") {
        AlbumData a;
        a.Name = name;
        a.Description = "opis";
        a.Photos.push_back(Photo(root + "a.jpg", "A", "", "{1}", "1"));
        a.Photos.push_back(Photo(root + "b.jpg", "B", "d", "{2}", ""));
        Renumber(a);
        const QString path = G().PathPlikiProjektow + name + ".album";
        EXPECT_TRUE(WriteProjectFile(path, a, nullptr));
        // In these tests LoadProjectFile gives 1 for a loaded project and -1 for a failure; false
        // asks for a full load, while true with a P_ProjektInfo, used below, only reads the file's
        // info.
        EXPECT_EQ(controller->LoadProjectFile(path, false), 1);
        return path;
    }
    AlbumModel model;
    // Declared after model, so it is destroyed first and never outlives the model it refers to.
    std::unique_ptr<AlbumController> controller;
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_F(AlbumControllerTest, BadProjectFilesLeaveTheOpenAlbumAsItWas) {
    const QString open = openSavedAlbum();
    // An unsaved edit, so each case can also check that a failed load keeps the Modified flag set.
    model.SetCommonTitle("edited"); // unsaved change
    const AlbumData before = model.Data();
    const QString dir = testsupport::TestDir();
    // A null bytes pointer writes no file, which gives the missing-file case; message is the
    // reason that precedes the path in the error text.
    struct Case {
        const char *name;
        const char *bytes;
        QString message;
    } cases[] = {
        {"missing.album", nullptr, "Brak pliku"},
        {"not_xml.album", "nie XML <", QString::fromUtf8("Nie można wczytać danych z pliku")},
        {"wrong_root.album", "<Projekt AlbumName=\"x\"><Picture/></Projekt>",
         QString::fromUtf8("Błędny format pliku")},
        {"dtd.album", "<!DOCTYPE Album [<!ENTITY e \"x\">]><Album AlbumName=\"&e;\"/>",
         QString::fromUtf8("Nie można wczytać danych z pliku")},
    };
    for (const Case &c : cases) {
        const QString path = dir + c.name;
        if (c.bytes)
            WriteFile(path, c.bytes);
        // Cleared per case so Messages holds only this case's error, which for the first case is
        // "Brak pliku:\n\n" followed by dir + "missing.album".
        ui->ClearHistory();
        EXPECT_EQ(controller->LoadProjectFile(path, false), -1) << c.name;
        EXPECT_EQ(ui->Messages(), QStringList{c.message + ":\n\n" + path}) << c.name;
        EXPECT_EQ(model.Data(), before) << c.name;
        EXPECT_TRUE(model.Modified()) << c.name;
        EXPECT_EQ(G().CurrentProjectFile, open) << c.name;
    }
    // Info mode shows nothing.
    ui->ClearHistory();
    P_ProjektInfo info;
    // The third argument receives the info; a failing info load returns -1 like a full load but
    // shows no message.
    EXPECT_EQ(controller->LoadProjectFile(dir + "not_xml.album", true, &info), -1);
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(AlbumControllerTest, LoadSwapsInTheAlbumAndSelectsTheFirstPhoto) {
    int selected = -1;
    // Connected before the load, so the row emitted during it is caught; selected stays -1 if no
    // row is requested.
    QObject::connect(controller.get(), &AlbumController::SelectPhotoRequested,
                     [&](int row) { selected = row; });
    const QString path = openSavedAlbum("Wakacje");
    EXPECT_EQ(model.AlbumName(), "Wakacje");
    EXPECT_EQ(model.PhotoCount(), 2);
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(G().CurrentProjectFile, path);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [Wakacje]");
    EXPECT_EQ(controller->Captions().PhotoPageCaption, QString::fromUtf8("Lista zdjęć w albumie [2]"));
}

TEST_F(AlbumControllerTest, ConfirmSaveChangesAnswers) {
    // saved picks a loaded project or a new album without a file. A question answer is queued only
    // when one is expected, and a path only when savePath is set, so AllAnswersUsed fails when an
    // expected question or dialog never comes.
    struct Case {
        const char *name;
        bool saved; // the album has a project file
        bool modified;
        Answer answer;
        QString savePath; // the save dialog's answer; empty = cancelled
        bool expected;
        bool modifiedAfter;
        bool asked;
    };
    const QString newPath = G().PathPlikiProjektow + "nowy.album";
    const Case cases[] = {
        {"unchanged: no question", true, false, Answer::Yes, {}, true, false, false},
        {"Yes saves the project", true, true, Answer::Yes, {}, true, false, true},
        {"Yes on a new album saves as", false, true, Answer::Yes, newPath, true, false, true},
        {"Yes with a cancelled save dialog", false, true, Answer::Yes, {}, false, true, true},
        {"No goes on unsaved", true, true, Answer::No, {}, true, true, true},
        {"Cancel stops", true, true, Answer::Cancel, {}, false, true, true},
    };
    for (const Case &c : cases) {
        // Both are reset per case, so a project file or the saved-as file left by an earlier case
        // cannot affect this one.
        G().CurrentProjectFile.clear();
        QFile::remove(newPath);
        if (c.saved)
            openSavedAlbum();
        else
            controller->ResetToNewAlbum();
        if (c.modified)
            model.SetAlbumName("zmieniony");
        ui->ClearHistory();
        if (c.asked)
            ui->AnswerQuestion(c.answer);
        if (!c.savePath.isEmpty())
            ui->AnswerPath(c.savePath);
        const QString fileBefore = G().CurrentProjectFile;

        EXPECT_EQ(controller->ConfirmSaveChanges(), c.expected) << c.name;
        EXPECT_EQ(model.Modified(), c.modifiedAfter) << c.name;
        EXPECT_EQ(ui->Questions(), c.asked ? QStringList{kSaveQuestion} : QStringList{}) << c.name;
        if (c.asked)
            EXPECT_EQ(ui->History().front().caption, "Pytanie") << c.name;
        // Only a Yes that ended in true wrote a file: either the loaded project's own file or
        // newPath picked in the save dialog. Its name must be the edited one.
        if (c.answer == Answer::Yes && c.asked && c.expected) {
            const QString file = c.saved ? fileBefore : newPath;
            AlbumData read;
            ASSERT_EQ(ReadProjectFile(file, read), LoadResult::Ok) << c.name;
            EXPECT_EQ(read.Name, "zmieniony") << c.name;
        }
        EXPECT_TRUE(ui->AllAnswersUsed()) << c.name;
    }
}

TEST_F(AlbumControllerTest, FailedSaveIsReportedAndKeepsTheAlbumModified) {
    const QString path = openSavedAlbum();
    const QByteArray good = ReadFile(path);
    model.SetAlbumName("zmieniony");
    // The project's folder vanishes and a file takes its name: the save cannot write.
    QDir(G().PathPlikiProjektow).removeRecursively();
    // chopped(1) drops the folder's trailing slash, so the file takes the folder's own name and
    // the folder cannot be made again for the save.
    WriteFile(G().PathPlikiProjektow.chopped(1), "blocking file");
    ui->AnswerQuestion(Answer::Yes);
    EXPECT_FALSE(controller->ConfirmSaveChanges());
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(G().CurrentProjectFile, path);
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages().front().startsWith(QString::fromUtf8("Nie można zapisać pliku: ") + path));
    EXPECT_EQ(ui->History().back().kind, "error");
}

TEST_F(AlbumControllerTest, SaveDropsIllegalCharactersWithAMessage) {
    // The bell and vertical-tab controls are outside what XML 1.0 allows; both are dropped, and
    // the one message mentions the count 2.
    model.SetAlbumName(QString::fromUtf8("Album\x07 z dzwonkiem"));
    PhotoEntry p = Photo(root + "a.jpg", QString::fromUtf8("tytuł\x0b"), "", "{1}", "");
    model.AppendPhoto(p);
    const QString path = G().PathPlikiProjektow + "znaki.album";
    ASSERT_TRUE(controller->SaveProjectFile(path, false));
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages().front().contains("2"));
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    EXPECT_EQ(read.Name, "Album z dzwonkiem");
    EXPECT_EQ(read.Photos.at(0).Item.Title, QString::fromUtf8("tytuł"));
    // The window shows what the file holds, and counts as saved.
    EXPECT_EQ(model.AlbumName(), "Album z dzwonkiem");
    EXPECT_EQ(model.Photo(0).SubItems[SubTitle], QString::fromUtf8("tytuł"));
    EXPECT_FALSE(model.Modified());
}

TEST_F(AlbumControllerTest, SaveAsCopyAppendsTheSuffixAndTheDefaultExtension) {
    openSavedAlbum("Morze");
    const QString chosen = G().PathPlikiProjektow + "kopia"; // typed without extension
    ui->AnswerPath(chosen);
    // true makes a copy: the album name gets the suffix "_kopia projektu", and the typed name,
    // having no extension, gets ".album".
    controller->Zapiszjako1Click(true);
    EXPECT_EQ(G().CurrentProjectFile, chosen + ".album");
    EXPECT_EQ(model.AlbumName(), "Morze_kopia projektu");
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(chosen + ".album", read), LoadResult::Ok);
    EXPECT_EQ(read.Name, "Morze_kopia projektu");
    EXPECT_EQ(read.Photos.size(), 2u);
    // The save dialog is the first history entry; its text is the folder it opens in, the projects
    // folder.
    EXPECT_EQ(ui->History().front().caption, "Zapisz projekt albumu do pliku");
    EXPECT_EQ(ui->History().front().text, G().PathPlikiProjektow);

    // The extension added after the dialog: an existing file is not replaced without asking.
    ui->ClearHistory();
    // The same name is typed again. Only once ".album" is added does it name an existing file, so
    // the controller must ask itself, and No keeps the file as the copy wrote it.
    ui->AnswerPath(chosen);
    ui->AnswerQuestion(Answer::No);
    model.SetAlbumName("inny");
    controller->Zapiszjako1Click(false);
    EXPECT_EQ(
        ui->Questions(),
        QStringList{"Plik " + chosen + QString::fromUtf8(".album już istnieje.\nCzy chcesz go zamienić?")});
    ASSERT_EQ(ReadProjectFile(chosen + ".album", read), LoadResult::Ok);
    EXPECT_EQ(read.Name, "Morze_kopia projektu");
    EXPECT_TRUE(model.Modified());
}

TEST_F(AlbumControllerTest, CaptionsShowStateAndEscapeTheName) {
    controller->ResetToNewAlbum();
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [nowy album]");
    EXPECT_EQ(controller->Captions().NameLineHtml,
              QString::fromUtf8("Nazwa albumu: <a href=\"zmien\">kliknij, aby wstawić nazwę albumu</a>"));
    EXPECT_EQ(controller->Captions().PhotoPageCaption, QString::fromUtf8("Lista zdjęć w albumie [0]"));

    model.SetAlbumName("<b>Tom & Jerry</b>");
    // The asterisk marks unsaved changes. The title holds the name as is, while the name line,
    // which is HTML, has it escaped.
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [nowy album*]");
    EXPECT_EQ(controller->Captions().NameLineHtml,
              "Nazwa albumu: <a href=\"zmien\">&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;</a>");

    ASSERT_TRUE(controller->SaveProjectFile(G().PathPlikiProjektow + "tj.album", false));
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [<b>Tom & Jerry</b>]");
    model.AppendPhoto(Photo(root + "a.jpg", "A", "", "{1}", ""));
    EXPECT_EQ(controller->Captions().PhotoPageCaption, QString::fromUtf8("Lista zdjęć w albumie [1]"));
}

TEST_F(AlbumControllerTest, NewAlbumAsksThenOpensPropertiesThenAsksForAFile) {
    openSavedAlbum();
    model.SetAlbumName("zmieniony");
    int editorCalls = 0;
    // The editor gets empty fields and no project file for a new album; returning true accepts the
    // fields it set.
    controller->SetAlbumInfoEditor([&](AlbumInfoFields &f, const QString &projectFile) {
        ++editorCalls;
        EXPECT_EQ(f.Name, "");
        EXPECT_EQ(projectFile, "");
        f.Name = "Nowy";
        f.Description = "opis";
        return true;
    });
    // The questions come in this order: save changes first, then whether to make a new album.
    ui->AnswerQuestion(Answer::No);  // do not save the changes
    ui->AnswerQuestion(Answer::Yes); // create a new album
    // The properties' OK saves at once: the save dialog asks for a file name, here cancelled.
    controller->Nowy1Click();
    EXPECT_EQ(ui->Questions(),
              (QStringList{kSaveQuestion, QString::fromUtf8("Czy chcesz utworzyć nowy album?")}));
    EXPECT_EQ(editorCalls, 1);
    // The last history entry is the save dialog opened after the properties. With no path queued
    // it is cancelled, so the album stays new, named and unsaved, with no project file.
    EXPECT_EQ(ui->History().back().kind, "save");
    EXPECT_EQ(model.AlbumName(), "Nowy");
    EXPECT_EQ(model.PhotoCount(), 0);
    EXPECT_EQ(G().CurrentProjectFile, "");
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [nowy album*]");

    // No to the question "new album?" keeps everything.
    ui->ClearHistory();
    ui->AnswerQuestion(Answer::No); // do not save
    ui->AnswerQuestion(Answer::No); // no new album
    controller->Nowy1Click();
    EXPECT_EQ(editorCalls, 1);
    EXPECT_EQ(model.AlbumName(), "Nowy");
}

TEST_F(AlbumControllerTest, OpenCommandAsksFirstAndLoadsTheChosenFile) {
    const QString first = openSavedAlbum("Pierwszy");
    const QString second = openSavedAlbum("Drugi");
    model.SetAlbumName("zmiana");
    ui->AnswerQuestion(Answer::Cancel);
    controller->Otwrz1Click();
    EXPECT_EQ(G().CurrentProjectFile, second);

    ui->ClearHistory();
    ui->AnswerQuestion(Answer::No);
    ui->AnswerPath(first);
    controller->Otwrz1Click();
    EXPECT_EQ(G().CurrentProjectFile, first);
    EXPECT_EQ(model.AlbumName(), "Pierwszy");
    EXPECT_FALSE(model.Modified());
    ASSERT_EQ(ui->History().size(), 2u);
    EXPECT_EQ(ui->History()[1].caption, "Wczytaj projekt albumu z pliku");
}

TEST_F(AlbumControllerTest, PropertiesCancelChangesNothing) {
    openSavedAlbum("Bez zmian");
    // The editor writes into the fields but returns false, so nothing it wrote reaches the model.
    controller->SetAlbumInfoEditor([](AlbumInfoFields &f, const QString &) {
        f.Name = "ignored";
        return false;
    });
    controller->WaciwocialbumuPDF1Click();
    EXPECT_EQ(model.AlbumName(), "Bez zmian");
    EXPECT_FALSE(model.Modified());
}

TEST_F(AlbumControllerTest, AFullDiskKeepsTheProjectByteForByteAndSaysWhyInPolish) {
    if (!testsupport::TmpfsMount::Allowed(root + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
        SCOPED_TRACE(disk.name);
        const QString folder = root + "disk/";
        // A fresh 256 KiB tmpfs per case over the same folder; it is unmounted when the iteration
        // ends.
        const testsupport::TmpfsMount mount(folder, 256);
        ASSERT_TRUE(mount.Mounted());
        const QString path = folder + "album.album";
        openSavedAlbum();
        // This first save to the mount, while it is still empty, makes path the current project
        // file and gives the bytes that must survive.
        ASSERT_TRUE(controller->SaveProjectFile(path, false));
        const QByteArray saved = ReadFile(path);
        // Larger than the few KiB left, smaller than any buffer: the write starts, then fails.
        for (int i = 0; i < 60; ++i)
            model.AppendPhoto(Photo(root + QString("p%1.jpg").arg(i), QString("Zdjęcie %1").arg(i),
                                    QString(400, QChar(u'ą')), QString("{%1}").arg(i), ""));
        // The 60 photos above add 24,000 description characters, more than the 8 KiB left in the
        // second case, so that write starts and then runs out of space.
        model.SetModified(true);
        mount.FillLeaving(disk.freeBytes);
        ui->ClearHistory();
        controller->Zapisz1Click();
        EXPECT_EQ(ui->Messages(),
                  QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + path + "\n\nBrak miejsca na dysku."});
        EXPECT_EQ(ReadFile(path), saved);
        EXPECT_TRUE(model.Modified());
        // Hidden files are listed too, so a leftover temporary file of the failed save would show
        // here beside the filler.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"album.album", "filler"}));
    }
}

TEST_F(AlbumControllerTest, AFailedCopyGivesTheAlbumItsNameBack) {
    const QString path = openSavedAlbum("Morze");
    ui->AnswerPath(root + "nie-ma/kopia.album");
    controller->Zapiszjako1Click(true);
    EXPECT_EQ(ui->Messages(), QStringList{QString::fromUtf8("Nie można zapisać pliku: ") + root +
                                          "nie-ma/kopia.album\n\nFolder nie istnieje."});
    // The copy suffix is taken back off the name, and the album counts as unchanged again.
    EXPECT_EQ(model.AlbumName(), "Morze");
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(G().CurrentProjectFile, path);
    // The next save writes the album's own name into its own file.
    model.SetDescription("nowy opis");
    controller->Zapisz1Click();
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    EXPECT_EQ(read.Name, "Morze");
}

TEST_F(AlbumControllerTest, TwoWindowsOnOneProjectAskBeforeOverwritingEachOther) {
    const QString path = openSavedAlbum();
    AlbumModel otherModel;
    AlbumController other(otherModel);
    ASSERT_EQ(other.LoadProjectFile(path, false), 1);
    // Asked of a window when the file changed on disk since that window last read or wrote it.
    const QString question =
        QString::fromUtf8("Plik projektu został zmieniony poza tym oknem (na przykład w drugim oknie programu):\n\n") +
        path + QString::fromUtf8("\n\nCzy zastąpić go albumem z tego okna? Zmiany zapisane w pliku zostaną utracone.");

    // The first window saves a description: its own file, unchanged since it was read.
    model.SetPhoto(0, Photo(root + "a.jpg", "A", "opis z pierwszego okna", "{1}", "1"));
    // The first window saves over a file unchanged since it loaded it, so no question is asked;
    // first holds the bytes it wrote.
    controller->Zapisz1Click();
    EXPECT_TRUE(ui->Questions().isEmpty());
    const QByteArray first = ReadFile(path);

    // The second window moved a photo: asked, No writes nothing and keeps its changes unsaved.
    const PhotoEntry moved = otherModel.Photo(0);
    // The second window loaded the file before the first one saved, so its copy is out of date
    // when it swaps the two photos.
    otherModel.SetPhoto(0, otherModel.Photo(1));
    otherModel.SetPhoto(1, moved);
    otherModel.SetModified(true);
    ui->AnswerQuestion(Answer::No);
    other.Zapisz1Click();
    EXPECT_EQ(ui->Questions(), QStringList{question});
    EXPECT_EQ(ReadFile(path), first);
    EXPECT_TRUE(otherModel.Modified());

    // Yes overwrites; then it is the first window whose copy is out of date.
    ui->ClearHistory();
    ui->AnswerQuestion(Answer::Yes);
    other.Zapisz1Click();
    EXPECT_FALSE(otherModel.Modified());
    AlbumData read;
    ASSERT_EQ(ReadProjectFile(path, read), LoadResult::Ok);
    EXPECT_EQ(read.Photos.at(0).Item.Title, "B");
    ui->ClearHistory();
    model.SetCommonTitle("wspólny");
    ui->AnswerQuestion(Answer::No);
    // Now the first window's copy is out of date, so it is asked, and the No queued just before is
    // used here.
    controller->Zapisz1Click();
    EXPECT_EQ(ui->Questions(), QStringList{question});
    // A window saving its own file again is not asked.
    ui->ClearHistory();
    otherModel.SetCommonTitle("drugi");
    // The second window wrote the file last, so it saves again without a question, and every
    // queued answer has been used.
    other.Zapisz1Click();
    EXPECT_TRUE(ui->Questions().isEmpty());
    EXPECT_TRUE(ui->AllAnswersUsed());
}
