#pragma once
// The album tree: one branch lists the project files of the projects folder, one the PDF
// albums of the PDF albums folder. Plain data and commands; AlbumTreeView shows it in a widget.
#include "workspace/album/AlbumData.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace album {
class AlbumController;
}

namespace tree {

// Image indexes of the tree's pictures.
enum ImageIndex : int { ImgRoot = 0, ImgBroken = 5, ImgFile = 10, ImgOpen = 17 };
// A root's state index: the kind of its children.
enum BranchKind : int { KindProjects = 1, KindPdfAlbums = 2, KindHtmlAlbums = 3 };

struct TreeNode {
    QString Caption;
    int ImageIndex = ImgFile;
    QString FileName;                         // the real file name in the branch's folder
    std::optional<album::P_ProjektInfo> Info; // project nodes only
    bool Readable = true;                     // a project node whose file could be read as a project
};

struct TreeRoot {
    int StateIndex = 0;
    QString Caption;
    std::vector<TreeNode> Children;
    bool Expanded = false;
};

// A node: root index and child index (-1 for the root itself). root -1: no node.
struct NodeRef {
    int root = -1;
    int child = -1;
    bool IsValid() const { return root >= 0; }
    bool IsChild() const { return root >= 0 && child >= 0; }
    bool operator==(const NodeRef &) const = default;
};

// Enabled states of the pop-up menu's items for the selected node.
struct PopupState {
    bool NowyProjekt = false;
    bool Otwrzprojekt1 = false;
    bool N12 = true;
    bool Waciwoci1 = false;
    bool PokazAlbum = false;
    bool Wylijalbummailem1 = false;
    bool UsunAlbum = false;
    bool operator==(const PopupState &) const = default;
};

class AlbumTree : public QObject {
    Q_OBJECT
public:
    explicit AlbumTree(QObject *parent = nullptr);

    // The album whose project is open; Open asks it to load and mark.
    void SetAlbum(album::AlbumController *album) { m_album = album; }
    // The pop-up's "change folders" item: the settings dialog on its general page.
    std::function<void()> OnChangeFolders;
    // The pop-up's "send by e-mail" item, with the full path of the selected album file.
    std::function<void(const QString &albumPath)> OnSendAlbum;
    // The configuration file of version 1.0 (the same file as ConfigFile); empty means ConfigFile.
    QString OldConfigFile;

    int RootCount() const { return static_cast<int>(m_roots.size()); }
    const TreeRoot &Root(int index) const { return m_roots.at(static_cast<size_t>(index)); }
    const TreeNode &Node(NodeRef ref) const;
    // Roots of the branches; the HTML root does not exist (-1).
    int ProjectsRoot() const { return m_projectsRoot; }
    int PdfAlbumsRoot() const { return m_pdfAlbumsRoot; }
    int HtmlAlbumsRoot() const { return m_htmlAlbumsRoot; }

    NodeRef Selected() const { return m_selected; }
    void Select(NodeRef node);
    void SelectProjectsRoot();

    void RefreshAlbumTree(bool findRoots, bool projects, bool pdfAlbums, bool htmlAlbums);
    void RebuildAlbumTreeBranch(int kind);
    void MarkOpenProject();
    void UpdateProjectNode();
    bool RemoveHtmlAlbumFolders(const QString &name);

    static QString ProjectNodeCaption(const album::P_ProjektInfo &info);
    // Plain files of the folder whose extension matches without regard to case ("*": all),
    // names longer than 2 characters, sorted by name.
    static QStringList ListFilesByExtension(const QString &folder, const QString &extension);
    static bool LoadProjectInfo(const QString &path, album::P_ProjektInfo &info);

    // The full path of the file a level-1 node stands for (empty for a root or no node).
    QString NodeFilePath(NodeRef node) const;

    PopupState PopupMenuAlbumyPopup() const;

    // Commands of the pop-up menu and the tree.
    void NowyProjektClick();
    void Otwrzprojekt1Click();
    void N12Click();
    void Waciwoci1Click();
    void PokazAlbumClick();
    void Wylijalbummailem1Click();
    void UsunAlbumClick();
    void TreeViewAlbumyDblClick();
    // The version-1.0 import (main menu).
    void ImportujprojektyialbumyzprogramuVellumo1Click();

signals:
    // The root's caption and children were replaced.
    void BranchRebuilt(int root);
    // A node's caption or image changed.
    void NodeChanged(tree::NodeRef node);
    void SelectionChanged(tree::NodeRef node);

private:
    bool isProjectNode(NodeRef node) const;
    bool isAlbumNode(NodeRef node) const;
    bool isOpenProject(const TreeNode &node) const;
    QString branchFolder(int stateIndex) const;
    void setImage(NodeRef node, int image);

    std::vector<TreeRoot> m_roots;
    int m_projectsRoot = -1;
    int m_pdfAlbumsRoot = -1;
    int m_htmlAlbumsRoot = -1;
    NodeRef m_selected;
    album::AlbumController *m_album = nullptr;
};

} // namespace tree
