/*
 * Keeps the album tree's model of roots and children in plain vectors and reports every change
 * through signals. Rebuilding a branch reads its folder from the globals, lists the files with the
 * branch's extension and reads the project info for project files. It then sorts the children by
 * caption and moves the selection to the root if a child of that branch was selected; a rebuild of
 * the projects branch also marks the open project. Node references are root and child index pairs,
 * valid only until the next rebuild of their branch. The pop-up commands act on the selected node
 * and hand loading, editing and mailing to the album controller or to callbacks.
 */
#include "workspace/tree/AlbumTree.h"

#include "platform/CommonHelpers.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/LangText.h"
#include "workspace/album/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tree {
namespace {
using workspace::Tr;

void message(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

QString joined(const QString &folder, const QString &name) {
    // The path from JoinPath is passed through CollapseDoubleBackslashes, the same as every path
    // the tree builds.
    return CollapseDoubleBackslashes(platform::JoinPath(folder, name));
}

// Paths compare exactly (file names are case-sensitive here), after resolving "." and "..".
QString normalised(const QString &path) {
    // absoluteFilePath resolves a relative path against the current directory first, so relative
    // and absolute spellings of one file compare equal.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

AlbumTree::AlbumTree(QObject *parent) : QObject(parent) {
    // The two roots that exist from the start: projects first, then PDF albums.
    m_roots.push_back(TreeRoot{KindProjects, QStringLiteral("Projekty"), {}, false});
    m_roots.push_back(TreeRoot{KindPdfAlbums, QStringLiteral("Albumy PDF"), {}, false});
}

const TreeNode &AlbumTree::Node(NodeRef ref) const {
    // Only child references work here: at() throws std::out_of_range for a bad index, including
    // child -1, which becomes a huge size_t.
    return m_roots.at(static_cast<size_t>(ref.root)).Children.at(static_cast<size_t>(ref.child));
}

void AlbumTree::Select(NodeRef node) {
    // An invalid reference (root -1) is accepted and clears the selection. Out-of-range references
    // are silently ignored; with two roots, {2,-1} is ignored, and so is {0,5} when root 0 has
    // five children.
    if (node.IsValid() &&
        (node.root >= RootCount() ||
         (node.child >= 0 && node.child >= static_cast<int>(Root(node.root).Children.size()))))
        return;
    // SelectionChanged is emitted only when the selection actually changes.
    if (node == m_selected)
        return;
    m_selected = node;
    emit SelectionChanged(node);
}

void AlbumTree::SelectProjectsRoot() {
    if (m_projectsRoot >= 0)
        Select({m_projectsRoot, -1});
}

void AlbumTree::RefreshAlbumTree(bool findRoots, bool projects, bool pdfAlbums, bool htmlAlbums) {
    if (findRoots) {
        // The constructor creates exactly two roots, so this sets 0 and 1. There is no HTML root,
        // and until this runs every root index is -1, so rebuilds change nothing.
        m_projectsRoot = RootCount() > 0 ? 0 : -1;
        m_pdfAlbumsRoot = RootCount() > 1 ? 1 : -1;
        m_htmlAlbumsRoot = -1;
    }
    if (projects)
        RebuildAlbumTreeBranch(KindProjects);
    if (pdfAlbums)
        RebuildAlbumTreeBranch(KindPdfAlbums);
    if (htmlAlbums)
        RebuildAlbumTreeBranch(KindHtmlAlbums);
}

QString AlbumTree::branchFolder(int stateIndex) const {
    switch (stateIndex) {
    case KindProjects:
        return G().PathPlikiProjektow;
    case KindPdfAlbums:
        return G().PathAlbumyPDF;
    case KindHtmlAlbums:
        return G().PathHTML;
    default:
        return {};
    }
}

void AlbumTree::RebuildAlbumTreeBranch(int kind) {
    if (m_projectsRoot >= 0) {
        // Both root captions are refreshed on every rebuild of any kind, so each shows its current
        // folder.
        m_roots[static_cast<size_t>(m_projectsRoot)].Caption = "Projekty [" + G().PathPlikiProjektow + "]";
        emit NodeChanged({m_projectsRoot, -1});
    }
    if (m_pdfAlbumsRoot >= 0) {
        m_roots[static_cast<size_t>(m_pdfAlbumsRoot)].Caption = "Albumy PDF [" + G().PathAlbumyPDF + "]";
        emit NodeChanged({m_pdfAlbumsRoot, -1});
    }

    int rootIndex = -1;
    QString extension;
    switch (kind) {
    case KindProjects:
        rootIndex = m_projectsRoot;
        extension = "album";
        break;
    case KindPdfAlbums:
        rootIndex = m_pdfAlbumsRoot;
        extension = "pdf";
        break;
    case KindHtmlAlbums:
        rootIndex = m_htmlAlbumsRoot;
        extension = "html";
        break;
    default:
        return;
    }
    const QString folder = branchFolder(kind);
    const QStringList names = ListFilesByExtension(folder, extension);
    // Without a root for this kind, the model is left unchanged.
    if (rootIndex < 0)
        return;

    TreeRoot &root = m_roots[static_cast<size_t>(rootIndex)];
    // The children are replaced as a whole, so older NodeRefs into this branch no longer point at
    // the same files.
    root.Children.clear();
    for (const QString &name : names) {
        TreeNode node;
        node.Caption = FileNameWithoutExt(name);
        node.ImageIndex = ImgFile;
        node.FileName = name;
        // Only project nodes carry Info; other nodes keep the file name without its extension as
        // their caption.
        if (kind == KindProjects) {
            album::P_ProjektInfo info;
            info.FileName = name;
            if (LoadProjectInfo(joined(folder, name), info)) {
                node.Caption = ProjectNodeCaption(info);
            } else {
                node.ImageIndex = ImgBroken;
                node.Readable = false;
            }
            node.Info = info;
        }
        root.Children.push_back(std::move(node));
    }
    // The sort is stable, so children with equal captions (for example two "? (0)") keep the name
    // order of the listing.
    std::stable_sort(root.Children.begin(), root.Children.end(), [](const TreeNode &a, const TreeNode &b) {
        return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
    });
    root.Expanded = true;

    // The selected node of this branch is gone: the root takes the selection.
    const bool lostSelection = m_selected.root == rootIndex && m_selected.child >= 0;
    if (lostSelection)
        m_selected = {rootIndex, -1};
    emit BranchRebuilt(rootIndex);
    if (lostSelection)
        emit SelectionChanged(m_selected);

    if (kind == KindProjects)
        MarkOpenProject();
}

QString AlbumTree::ProjectNodeCaption(const album::P_ProjektInfo &info) {
    // Example: album name "Trip" with 12 photos gives "Trip (12)"; an empty name gives "? (12)".
    return (info.AlbumName.isEmpty() ? QStringLiteral("?") : info.AlbumName) + " (" +
           QString::number(info.PictureCount) + ")";
}

QStringList AlbumTree::ListFilesByExtension(const QString &folder, const QString &extension) {
    QStringList out;
    // An empty folder value names no folder (not the current directory).
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    const QString suffix = "." + extension;
    // The Files filter leaves out folders and QDir::Name sorts the entries; Hidden and System add
    // those files to the list.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        const QString name = fi.fileName();
        // Example: "a.pdf" (5 characters) passes, while names of 2 characters or fewer are
        // skipped.
        if (fi.isDir() || name.size() <= 2)
            continue;
        // Example: the extension "pdf" matches "X.PDF".
        if (extension == QLatin1String("*") || name.endsWith(suffix, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

bool AlbumTree::LoadProjectInfo(const QString &path, album::P_ProjektInfo &info) {
    // Any load result other than Ok counts as unreadable.
    return album::ReadProjectInfo(path, info) == album::LoadResult::Ok;
}

bool AlbumTree::isOpenProject(const TreeNode &node) const {
    const QString current = G().CurrentProjectFile;
    // False when no project is open or the node has no project info (a PDF or HTML node).
    if (current.isEmpty() || !node.Info)
        return false;
    // The node's path is built from the current projects folder, not the folder the info was read
    // from.
    return normalised(joined(G().PathPlikiProjektow, node.Info->FileName)) == normalised(current);
}

void AlbumTree::setImage(NodeRef node, int image) {
    TreeNode &n = m_roots[static_cast<size_t>(node.root)].Children[static_cast<size_t>(node.child)];
    // Nothing is emitted when the picture is already the same.
    if (n.ImageIndex == image)
        return;
    n.ImageIndex = image;
    emit NodeChanged(node);
}

void AlbumTree::MarkOpenProject() {
    if (m_projectsRoot < 0)
        return;
    const auto &children = Root(m_projectsRoot).Children;
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
        const NodeRef ref{m_projectsRoot, i};
        // A project that could not be read keeps its warning picture.
        const bool open = isOpenProject(children[static_cast<size_t>(i)]);
        // Open nodes get ImgOpen; every other node goes back to ImgFile or ImgBroken, so a node
        // that was open before loses its mark. If several nodes match, the last one stays
        // selected.
        setImage(ref, open ? ImgOpen : children[static_cast<size_t>(i)].Readable ? ImgFile : ImgBroken);
        if (open)
            Select(ref);
    }
}

void AlbumTree::UpdateProjectNode() {
    // Refreshes the open project's node in place from the album model, without reading its file
    // again.
    if (m_projectsRoot < 0 || !m_album)
        return;
    auto &children = m_roots[static_cast<size_t>(m_projectsRoot)].Children;
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
        TreeNode &n = children[static_cast<size_t>(i)];
        if (!isOpenProject(n))
            continue;
        n.Info->AlbumName = m_album->Model().AlbumName();
        n.Info->PictureCount = m_album->Model().PhotoCount();
        n.Readable = true;
        n.Caption = ProjectNodeCaption(*n.Info);
        emit NodeChanged({m_projectsRoot, i});
        Select({m_projectsRoot, i});
    }
}

bool AlbumTree::RemoveHtmlAlbumFolders(const QString &name) {
    // d is the "<name>_files/" folder under PathHTML, and f is its "fancybox/" subfolder.
    const QString d = CollapseDoubleBackslashes(platform::JoinPath(G().PathHTML, name + "_files") + "/");
    const QString f = d + "fancybox/";
    // When there is no folder to remove, this returns success, so the album file itself is still
    // deleted.
    if (G().PathHTML.isEmpty() || !QFileInfo(d).isDir())
        return true;
    // Only files are removed here. The subfolder goes before d because rmdir needs an empty
    // folder, and any other subfolder in d makes the last rmdir return false.
    for (const QString &folder : {d, f}) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (!QFile::remove(fi.absoluteFilePath()))
                return false;
    }
    if (QFileInfo(f).isDir() && !QDir().rmdir(f))
        return false;
    return QDir().rmdir(d);
}

bool AlbumTree::isProjectNode(NodeRef node) const {
    return node.IsChild() && Root(node.root).StateIndex == KindProjects;
}

bool AlbumTree::isAlbumNode(NodeRef node) const {
    // PDF and HTML nodes are both album nodes: any kind above projects.
    return node.IsChild() && Root(node.root).StateIndex > KindProjects;
}

QString AlbumTree::NodeFilePath(NodeRef node) const {
    if (!node.IsChild())
        return {};
    // The folder is read from the current globals, so the path follows a folder change even before
    // the branch is rebuilt.
    return joined(branchFolder(Root(node.root).StateIndex), Node(node).FileName);
}

PopupState AlbumTree::PopupMenuAlbumyPopup() const {
    PopupState s;
    const NodeRef n = m_selected;
    // The projects root itself enables only "new project"; N12 is enabled for every selection.
    const bool projectsRoot = n.IsValid() && !n.IsChild() && Root(n.root).StateIndex == KindProjects;
    s.NowyProjekt = isProjectNode(n) || projectsRoot;
    s.Otwrzprojekt1 = isProjectNode(n);
    s.N12 = true;
    s.Waciwoci1 = isProjectNode(n);
    s.PokazAlbum = isAlbumNode(n);
    s.Wylijalbummailem1 = n.IsChild() && Root(n.root).StateIndex != KindProjects;
    s.UsunAlbum = n.IsChild();
    return s;
}

void AlbumTree::NowyProjektClick() {
    if (m_album)
        m_album->Nowy1Click();
}

void AlbumTree::Otwrzprojekt1Click() {
    if (!isProjectNode(m_selected) || !m_album)
        return;
    const QString path = NodeFilePath(m_selected);
    // If the user refuses here, the current project stays loaded.
    if (!m_album->ConfirmSaveChanges())
        return;
    m_album->LoadProjectFile(path, false);
    // Updates the pictures and the selection for the newly opened project.
    MarkOpenProject();
    m_album->RefreshCaptions();
}

void AlbumTree::N12Click() {
    if (OnChangeFolders)
        OnChangeFolders();
}

void AlbumTree::Waciwoci1Click() {
    if (m_album)
        m_album->WaciwocialbumuPDF1Click();
}

void AlbumTree::PokazAlbumClick() {
    if (!isAlbumNode(m_selected))
        return;
    // The file is opened with the shell's default application for its type.
    platform::Ui::Get().ShellOpen(NodeFilePath(m_selected));
}

void AlbumTree::Wylijalbummailem1Click() {
    if (m_selected.IsChild() && Root(m_selected.root).StateIndex != KindProjects && OnSendAlbum)
        OnSendAlbum(NodeFilePath(m_selected));
}

void AlbumTree::UsunAlbumClick() {
    const NodeRef n = m_selected;
    if (!n.IsChild())
        return;
    const int kind = Root(n.root).StateIndex;
    const TreeNode &node = Node(n);
    const QString path = NodeFilePath(n);
    const QString question = kind == KindProjects ? Tr("KOM", "Czy chcesz usunąć zaznaczony projekt albumu?")
                                                  : Tr("KOM", "Czy chcesz usunąć zaznaczony albumu?");
    if (platform::Ui::Get().Question(question + " [" + node.Caption + "]", Tr("KOM", "Pytanie"),
                                     platform::QuestionButtons::YesNoCancel) != platform::Answer::Yes)
        return;
    bool ok = true;
    // For an HTML album its companion folders go first; if removing them fails, the file itself is
    // kept.
    if (kind == KindHtmlAlbums)
        ok = RemoveHtmlAlbumFolders(FileNameWithoutExt(node.FileName));
    if (ok)
        ok = QFile::remove(path);
    // The branch is rebuilt only after a successful delete, and the rebuild moves the selection to
    // the root.
    if (ok)
        RebuildAlbumTreeBranch(kind);
    else
        message(Tr("KOM", "Wystąpił  błąd podczas usuwania pliku:") + " " + path);
}

void AlbumTree::TreeViewAlbumyDblClick() {
    // Each command checks the selected node's kind, so a project node is opened and an album node
    // is shown.
    Otwrzprojekt1Click();
    PokazAlbumClick();
}

void AlbumTree::ImportujprojektyialbumyzprogramuVellumo1Click() {
    // A non-empty OldConfigFile takes precedence over G().ConfigFile.
    const QString config = OldConfigFile.isEmpty() ? G().ConfigFile : OldConfigFile;
    if (config.isEmpty() || !QFileInfo(config).isFile()) {
        message(Tr("MF", "Program Vellumo nie jest zainstalowany na tym komputerze!"));
        return;
    }
    const platform::IniFile ini(config);
    const QString oldProjects = ini.ReadString("Baza", "PathProjekty", QString());
    // Missing keys give empty folders, and ListFilesByExtension returns nothing for them, so that
    // kind imports nothing.
    const QString oldPdf = ini.ReadString("Baza", "PathPDF", QString());

    // Copies never replace a file that is already there (QFile::copy refuses an existing target).
    int projects = 0;
    // Without a target folder, that kind of import is skipped.
    if (!G().PathPlikiProjektow.isEmpty())
        for (const QString &name : ListFilesByExtension(oldProjects, "vellumo")) {
            // The base name is kept and the extension becomes ".album"; example: "trip.<old
            // extension>" is copied as "trip.album".
            const QString target = joined(G().PathPlikiProjektow, FileNameWithoutExt(name) + ".album");
            if (!QFileInfo::exists(target) && QFile::copy(joined(oldProjects, name), target))
                ++projects;
        }
    int albums = 0;
    if (!G().PathAlbumyPDF.isEmpty())
        for (const QString &name : ListFilesByExtension(oldPdf, "pdf")) {
            const QString target = joined(G().PathAlbumyPDF, name);
            if (!QFileInfo::exists(target) && QFile::copy(joined(oldPdf, name), target))
                ++albums;
        }

    if (projects > 0 || albums > 0) {
        QString text = Tr("MF", "Dane zostały zaimportowane.\n\nProjekty: %d\n\nAlbumy: %d");
        for (int count : {projects, albums}) {
            // The first "%d" gets the project count and the second the album count; a text with
            // only one leaves the second count out.
            const qsizetype at = text.indexOf("%d");
            if (at >= 0)
                text.replace(at, 2, QString::number(count));
        }
        message(text);
        // Only branches that received new files are rebuilt.
        if (projects > 0)
            RebuildAlbumTreeBranch(KindProjects);
        if (albums > 0)
            RebuildAlbumTreeBranch(KindPdfAlbums);
    } else {
        message(Tr("MF", "Brak plików do importu lub dane zostału już zaimportowane."));
    }
}

} // namespace tree
