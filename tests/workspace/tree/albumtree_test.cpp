/*
 * Tests AlbumTree, the model behind the album tree, which builds a projects branch and a PDF
 * albums branch from the folders in G(). The fixture writes projects with differently cased
 * extensions, a broken one, a nameless one and files that must not be listed. It then links an
 * AlbumController and the tree to each other. Tests select nodes by NodeRef {root, child}, call
 * the menu handlers and check captions, icon indices, the scripted UI's messages and shell opens,
 * and the files left on disk.
 */
#include "workspace/tree/AlbumTree.h"

#include "platform/IniFile.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/ProjectFile.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tree;
using namespace albumtest;
using platform::Answer;

namespace {

// Builds project XML with the given album name and one Picture element per picture, so a caption
// such as "Bravo (2)" shows the picture count.
QByteArray project(const QString &name, int pictures) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Album AlbumName=\"" + name.toUtf8() + "\">";
    for (int i = 0; i < pictures; ++i)
        xml += "<Picture Filename=\"/p" + QByteArray::number(i) + ".jpg\"/>";
    return xml + "</Album>";
}

// A caption and icon index pair, compared as a whole, so a wrong icon fails as clearly as a wrong
// order.
struct Shown {
    QString caption;
    int image;
    bool operator==(const Shown &) const = default;
};
// Lets gtest print Shown values in failure messages.
std::ostream &operator<<(std::ostream &os, const Shown &s) {
    return os << "{" << s.caption.toStdString() << ", " << s.image << "}";
}

class AlbumTreeTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        const QString p = G().PathPlikiProjektow;
        WriteFile(p + "bravo.album", project("Bravo", 2));
        WriteFile(p + "ALFA.ALBUM", project("Alfa", 1)); // extension in capitals
        WriteFile(p + "delta.album", "to nie jest XML"); // broken project
        // With no album name, the caption becomes "? (3)".
        WriteFile(p + "charlie.Album", project("", 3));  // no album name
        WriteFile(p + "notatki.txt", "not listed");
        QDir().mkpath(p + "folder.album"); // a folder is not listed
        const QString pdf = G().PathAlbumyPDF;
        // Listed despite the upper-case extension; "beta.pdf.txt" below is not listed.
        WriteFile(pdf + "Album.PDF", "%PDF-1.5 a");
        WriteFile(pdf + "zeta.pdf", "%PDF-1.5 z");
        WriteFile(pdf + "beta.pdf.txt", "not listed");

        // The model is made first because the controller holds a reference to it. Controller and
        // tree then point to each other, so opening and saving update the tree.
        model = std::make_unique<album::AlbumModel>();
        controller = std::make_unique<album::AlbumController>(*model);
        controller->SetTree(&tree);
        tree.SetAlbum(controller.get());
    }
    std::vector<Shown> shown(int root) const {
        std::vector<Shown> out;
        for (const TreeNode &n : tree.Root(root).Children)
            out.push_back({n.Caption, n.ImageIndex});
        return out;
    }
    // Returns a default NodeRef when no child has the caption. The tests treat its child == -1 as
    // not found.
    NodeRef find(int root, const QString &caption) const {
        const auto &c = tree.Root(root).Children;
        for (int i = 0; i < static_cast<int>(c.size()); ++i)
            if (c[static_cast<size_t>(i)].Caption == caption)
                return {root, i};
        return {};
    }
    platform::ScopedScriptedUi ui;
    AlbumTree tree;
    std::unique_ptr<album::AlbumModel> model;
    std::unique_ptr<album::AlbumController> controller;
};

} // namespace

TEST_F(AlbumTreeTest, BranchesShowCaptionsIconsAndOrder) {
    // Set before the refresh, so bravo gets the ImgOpen icon and the selection.
    G().CurrentProjectFile = G().PathPlikiProjektow + "bravo.album";
    tree.RefreshAlbumTree(true, true, true, false);
    EXPECT_EQ(tree.ProjectsRoot(), 0);
    EXPECT_EQ(tree.PdfAlbumsRoot(), 1);
    // With these arguments no HTML branch is built, so its root index is -1.
    EXPECT_EQ(tree.HtmlAlbumsRoot(), -1);
    EXPECT_EQ(tree.Root(0).Caption, "Projekty [" + G().PathPlikiProjektow + "]");
    EXPECT_EQ(tree.Root(1).Caption, "Albumy PDF [" + G().PathAlbumyPDF + "]");
    EXPECT_TRUE(tree.Root(0).Expanded);

    // "?" sorts by the locale; the rest by their letters.
    const auto projects = shown(0);
    ASSERT_EQ(projects.size(), 4u);
    // Dropping the nameless project lets the order of the rest be checked exactly, whatever the
    // locale puts first.
    std::vector<Shown> lettered;
    for (const Shown &s : projects)
        if (s.caption != "? (3)")
            lettered.push_back(s);
    EXPECT_EQ(lettered,
              (std::vector<Shown>{{"Alfa (1)", ImgFile}, {"Bravo (2)", ImgOpen}, {"delta", ImgBroken}}));
    EXPECT_NE(find(0, "? (3)").child, -1);
    EXPECT_EQ(tree.Selected(), find(0, "Bravo (2)"));

    // PDF captions drop the extension, whatever its case.
    EXPECT_EQ(shown(1), (std::vector<Shown>{{"Album", ImgFile}, {"zeta", ImgFile}}));
    // Nodes keep the real file names.
    EXPECT_EQ(tree.NodeFilePath(find(1, "Album")), G().PathAlbumyPDF + "Album.PDF");
    EXPECT_EQ(tree.NodeFilePath(find(0, "Alfa (1)")), G().PathPlikiProjektow + "ALFA.ALBUM");
    // Info->FileName holds the bare file name, without its folder.
    EXPECT_EQ(tree.Node(find(0, "delta")).Info->FileName, "delta.album");
}

TEST_F(AlbumTreeTest, OpenProjectIsFoundByItsFullPath) {
    // A project of the same file name in another folder is not the one in the tree.
    const QString other = root + "inny/";
    QDir().mkpath(other);
    G().CurrentProjectFile = other + "bravo.album";
    tree.RefreshAlbumTree(true, true, false, false);
    for (const Shown &s : shown(0))
        EXPECT_NE(s.image, ImgOpen) << s.caption.toStdString();
    // The same file through a path with "//" and "./" is.
    G().CurrentProjectFile = G().PathPlikiProjektow + "./" + "/bravo.album";
    // Redoes the open marks without rebuilding. The doubled slash and "./" still match bravo's
    // path.
    tree.MarkOpenProject();
    EXPECT_EQ(tree.Node(find(0, "Bravo (2)")).ImageIndex, ImgOpen);
    // The broken project keeps its warning picture when the marks are redone.
    EXPECT_EQ(tree.Node(find(0, "delta")).ImageIndex, ImgBroken);
}

TEST_F(AlbumTreeTest, ShowAndSendUseTheRealFileName) {
    tree.RefreshAlbumTree(true, true, true, false);
    QString sent;
    // The send action hands the node's real path to this callback.
    tree.OnSendAlbum = [&](const QString &path) { sent = path; };
    tree.Select(find(1, "Album"));
    tree.PokazAlbumClick();
    tree.Wylijalbummailem1Click();
    EXPECT_EQ(ui->ShellOpened(), QStringList{G().PathAlbumyPDF + "Album.PDF"});
    EXPECT_EQ(sent, G().PathAlbumyPDF + "Album.PDF");
    // A project node is not shown in the viewer.
    ui->ClearHistory();
    tree.Select(find(0, "Alfa (1)"));
    tree.PokazAlbumClick();
    // The shell is not asked to open a project file.
    EXPECT_TRUE(ui->ShellOpened().isEmpty());
}

TEST_F(AlbumTreeTest, PopupStates) {
    tree.RefreshAlbumTree(true, true, true, false);
    struct Case {
        const char *name;
        NodeRef node;
        PopupState expected;
    } cases[] = {
        {"nothing", {}, {false, false, true, false, false, false, false}},
        {"projects root", {0, -1}, {true, false, true, false, false, false, false}},
        {"project", find(0, "Alfa (1)"), {true, true, true, true, false, false, true}},
        {"PDF root", {1, -1}, {false, false, true, false, false, false, false}},
        {"PDF album", find(1, "zeta"), {false, false, true, false, true, true, true}},
    };
    for (const Case &c : cases) {
        tree.Select(c.node);
        EXPECT_EQ(tree.PopupMenuAlbumyPopup(), c.expected) << c.name;
    }
}

TEST_F(AlbumTreeTest, DeleteAsksAndDeletes) {
    tree.RefreshAlbumTree(true, true, true, false);
    const QString pdf = G().PathAlbumyPDF + "Album.PDF";

    tree.Select(find(1, "Album"));
    // With No, the file stays. The question names the node's caption in brackets.
    ui->AnswerQuestion(Answer::No);
    tree.UsunAlbumClick();
    EXPECT_EQ(ui->Questions(),
              QStringList{QString::fromUtf8("Czy chcesz usunąć zaznaczony albumu? [Album]")});
    EXPECT_EQ(ui->History().back().caption, "Pytanie");
    EXPECT_TRUE(QFileInfo::exists(pdf));

    ui->AnswerQuestion(Answer::Yes);
    tree.UsunAlbumClick();
    // With Yes, the file is deleted and the node leaves the branch.
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(shown(1), (std::vector<Shown>{{"zeta", ImgFile}}));

    ui->ClearHistory();
    tree.Select(find(0, "Bravo (2)"));
    ui->AnswerQuestion(Answer::Yes);
    tree.UsunAlbumClick();
    EXPECT_EQ(ui->Questions(),
              QStringList{QString::fromUtf8("Czy chcesz usunąć zaznaczony projekt albumu? [Bravo (2)]")});
    EXPECT_FALSE(QFileInfo::exists(G().PathPlikiProjektow + "bravo.album"));
    EXPECT_EQ(find(0, "Bravo (2)").child, -1);

    // A file that went away meanwhile: the error, and the tree stays as it was.
    ui->ClearHistory();
    tree.Select(find(1, "zeta"));
    // The file is removed behind the tree's back. The failed delete reports the full path and
    // leaves the node in place.
    QFile::remove(G().PathAlbumyPDF + "zeta.pdf");
    ui->AnswerQuestion(Answer::Yes);
    tree.UsunAlbumClick();
    EXPECT_EQ(ui->Messages(), QStringList{QString::fromUtf8("Wystąpił  błąd podczas usuwania pliku: ") +
                                          G().PathAlbumyPDF + "zeta.pdf"});
    EXPECT_EQ(shown(1).size(), 1u);
}

TEST_F(AlbumTreeTest, OpenFromTheTreeLoadsAndMarks) {
    tree.RefreshAlbumTree(true, true, true, false);
    tree.Select(find(0, "Alfa (1)"));
    // A double-click loads the project by its real file name and marks it open. It does not open
    // the file in the shell.
    tree.TreeViewAlbumyDblClick();
    EXPECT_EQ(G().CurrentProjectFile, G().PathPlikiProjektow + "ALFA.ALBUM");
    EXPECT_EQ(model->AlbumName(), "Alfa");
    EXPECT_EQ(tree.Node(find(0, "Alfa (1)")).ImageIndex, ImgOpen);
    EXPECT_EQ(controller->Captions().WindowTitle, "Vellumo  [Alfa]");
    EXPECT_TRUE(ui->ShellOpened().isEmpty());

    // A broken project reports its error and leaves the open album.
    tree.Select(find(0, "delta"));
    // The menu path to open. The broken file yields one message, the previously loaded album
    // stays, and the node keeps ImgBroken.
    tree.Otwrzprojekt1Click();
    EXPECT_EQ(ui->Messages(), QStringList{QString::fromUtf8("Nie można wczytać danych z pliku:\n\n") +
                                          G().PathPlikiProjektow + "delta.album"});
    EXPECT_EQ(model->AlbumName(), "Alfa");
    EXPECT_EQ(tree.Node(find(0, "delta")).ImageIndex, ImgBroken);
}

TEST_F(AlbumTreeTest, SavesUpdateOrRebuildTheProjectsBranch) {
    tree.RefreshAlbumTree(true, true, true, false);
    tree.Select(find(0, "Alfa (1)"));
    tree.Otwrzprojekt1Click();
    model->SetAlbumName("Alfa nowa");
    model->AppendPhoto(Photo(root + "x.jpg", "x", "", "{X}", ""));
    // The one loaded picture plus the appended one gives "(2)". The node is renamed in place and
    // stays marked and selected.
    controller->Zapisz1Click();
    EXPECT_EQ(tree.Node(find(0, "Alfa nowa (2)")).ImageIndex, ImgOpen);
    EXPECT_EQ(tree.Selected(), find(0, "Alfa nowa (2)"));

    // A new album saved for the first time appears, marked and selected.
    controller->ResetToNewAlbum();
    model->SetAlbumName("Echo");
    ui->AnswerPath(G().PathPlikiProjektow + "echo.album");
    controller->Zapisz1Click();
    const NodeRef echo = find(0, "Echo (0)");
    ASSERT_NE(echo.child, -1);
    EXPECT_EQ(tree.Node(echo).ImageIndex, ImgOpen);
    EXPECT_EQ(tree.Selected(), echo);
}

// Old-format projects and PDFs are copied from the folders named in the config file's Baza
// section. Zima becomes Zima.album and lato.pdf is copied. lato.album and zeta.pdf already exist
// and stay as they are. The counts are therefore 1 and 1.
TEST_F(AlbumTreeTest, VersionOneImportCopiesWithoutOverwriting) {
    const QString oldProjects = root + "stare projekty";
    const QString oldPdf = root + "stare pdf/";
    QDir().mkpath(oldProjects);
    QDir().mkpath(oldPdf);
    WriteFile(oldProjects + "/lato.vellumo", project("Lato", 1));
    WriteFile(oldProjects + "/Zima.VELLUMO", project("Zima", 2));
    WriteFile(oldProjects + "/inne.txt", "x");
    WriteFile(oldPdf + "lato.pdf", "%PDF old");
    WriteFile(oldPdf + "zeta.pdf", "%PDF old zeta");
    G().ConfigFile = root + "config.ini";
    platform::IniFile ini(G().ConfigFile);
    ini.WriteString("Baza", "PathProjekty", oldProjects);
    ini.WriteString("Baza", "PathPDF", oldPdf);
    ASSERT_TRUE(ini.Save());
    // Already there: kept as it is and not counted.
    WriteFile(G().PathPlikiProjektow + "lato.album", project("Lato już jest", 0));
    // Built before the import, so the new nodes shown afterwards prove the branches were
    // refreshed.
    tree.RefreshAlbumTree(true, true, true, false);

    tree.ImportujprojektyialbumyzprogramuVellumo1Click();
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Dane zostały zaimportowane.\n\nProjekty: 1\n\nAlbumy: 1")});
    EXPECT_EQ(ReadFile(G().PathPlikiProjektow + "Zima.album"), project("Zima", 2));
    EXPECT_EQ(ReadFile(G().PathPlikiProjektow + "lato.album"), project("Lato już jest", 0));
    EXPECT_EQ(ReadFile(G().PathAlbumyPDF + "lato.pdf"), "%PDF old");
    EXPECT_EQ(ReadFile(G().PathAlbumyPDF + "zeta.pdf"), "%PDF-1.5 z");
    EXPECT_NE(find(0, "Zima (2)").child, -1);
    EXPECT_NE(find(1, "lato").child, -1);

    ui->ClearHistory();
    // A second run finds nothing new and shows the other message.
    tree.ImportujprojektyialbumyzprogramuVellumo1Click();
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Brak plików do importu lub dane zostału już zaimportowane.")});
}

TEST_F(AlbumTreeTest, ImportWithoutTheOldConfiguration) {
    // A config file that does not exist gives the not-installed message.
    G().ConfigFile = root + "brak.ini";
    tree.ImportujprojektyialbumyzprogramuVellumo1Click();
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Program Vellumo nie jest zainstalowany na tym komputerze!")});
    // A configuration without the old folders finds nothing to import (not the working folder).
    WriteFile(G().ConfigFile, "[Baza]\n");
    ui->ClearHistory();
    tree.ImportujprojektyialbumyzprogramuVellumo1Click();
    EXPECT_EQ(ui->Messages(),
              QStringList{QString::fromUtf8("Brak plików do importu lub dane zostału już zaimportowane.")});
}

TEST_F(AlbumTreeTest, MissingFolderGivesAnEmptyBranch) {
    tree.RefreshAlbumTree(true, true, true, false);
    // Changed after the build. Rebuilding only the PDF branch reads the new path, gives no
    // children for a missing folder, and still updates the caption.
    G().PathAlbumyPDF = root + "nie ma/";
    tree.RebuildAlbumTreeBranch(KindPdfAlbums);
    EXPECT_TRUE(tree.Root(1).Children.empty());
    EXPECT_EQ(tree.Root(1).Caption, "Albumy PDF [" + root + "nie ma/]");
}

TEST_F(AlbumTreeTest, RemoveHtmlAlbumFolders) {
    G().PathHTML = root + "html/";
    const QString d = G().PathHTML + "wakacje_files/";
    QDir().mkpath(d + "fancybox");
    WriteFile(d + "1.jpg", "x");
    WriteFile(d + "fancybox/a.js", "x");
    // Removes the album's "_files" folder with everything under it. A folder that does not exist
    // still returns true.
    EXPECT_TRUE(tree.RemoveHtmlAlbumFolders("wakacje"));
    EXPECT_FALSE(QFileInfo::exists(d));
    EXPECT_TRUE(tree.RemoveHtmlAlbumFolders("brak"));
}
