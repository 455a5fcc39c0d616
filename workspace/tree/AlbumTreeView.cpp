/*
 * Keeps a QTreeWidget in step with an AlbumTree and sends the widget's selection, double clicks,
 * right clicks and menu actions back to the model. The constructor makes the top-level items and
 * connects the model's signals to rebuild, update and select, which redraw items by NodeRef. Item
 * and RefOf convert between refs and items; a ref is a root index plus a child index, and child -1
 * names the root itself. m_syncing is set while the view moves the current item itself, so
 * currentItemChanged does not send that change back to the model as a new selection.
 */
#include "workspace/tree/AlbumTreeView.h"

#include "workspace/tree/TreeIcons.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <functional>

namespace tree {

AlbumTreeView::AlbumTreeView(AlbumTree &model, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_model(model), m_w(widgets) {
    QTreeWidget *t = m_w.Tree;
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // Items are only added here, never removed, so extra top-level items stay; RefOf maps them to
    // an empty ref.
    while (t->topLevelItemCount() < m_model.RootCount())
        new QTreeWidgetItem(t);
    // Only the roots are filled here; their children first appear when the model emits
    // BranchRebuilt.
    for (int r = 0; r < m_model.RootCount(); ++r) {
        QTreeWidgetItem *item = t->topLevelItem(r);
        item->setText(0, m_model.Root(r).Caption);
        item->setIcon(0, TreeIcon(ImgRoot));
    }

    connect(&m_model, &AlbumTree::BranchRebuilt, this, &AlbumTreeView::rebuild);
    connect(&m_model, &AlbumTree::NodeChanged, this, &AlbumTreeView::update);
    connect(&m_model, &AlbumTree::SelectionChanged, this, &AlbumTreeView::select);
    // Only changes the user makes reach the model; those caused by rebuild or select happen while
    // m_syncing is true.
    connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!m_syncing)
            m_model.Select(RefOf(current));
    });
    connect(t, &QTreeWidget::customContextMenuRequested, this, &AlbumTreeView::ContextMenuAt);
    connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Selecting first makes the model's double-click handler act on the clicked node rather
        // than the previous selection.
        m_model.Select(RefOf(item));
        m_model.TreeViewAlbumyDblClick();
    });

    // A null action is skipped, so any action in Widgets may be left unset.
    auto on = [this](QAction *a, void (AlbumTree::*command)()) {
        // Through std::invoke: GCC 12 with -fsanitize=vptr miscompiles (m_model.*command)() here
        // (checks an object pointer it never loaded), and the sanitizer build crashes.
        if (a)
            connect(a, &QAction::triggered, this, [this, command] { std::invoke(command, m_model); });
    };
    on(m_w.NowyProjekt, &AlbumTree::NowyProjektClick);
    on(m_w.Otwrzprojekt1, &AlbumTree::Otwrzprojekt1Click);
    on(m_w.N12, &AlbumTree::N12Click);
    on(m_w.Waciwoci1, &AlbumTree::Waciwoci1Click);
    on(m_w.PokazAlbum, &AlbumTree::PokazAlbumClick);
    on(m_w.Wylijalbummailem1, &AlbumTree::Wylijalbummailem1Click);
    on(m_w.UsunAlbum, &AlbumTree::UsunAlbumClick);
}

QTreeWidgetItem *AlbumTreeView::RootItem(int root) const {
    // A negative root, as in an empty NodeRef, gives null; an index past the last top-level item
    // also gives null from Qt.
    return root >= 0 ? m_w.Tree->topLevelItem(root) : nullptr;
}

QTreeWidgetItem *AlbumTreeView::Item(NodeRef node) const {
    QTreeWidgetItem *root = RootItem(node.root);
    // For example {1, -1} gives the second top-level item and {1, 2} gives that item's third
    // child.
    if (!root || node.child < 0)
        return root;
    return root->child(node.child);
}

NodeRef AlbumTreeView::RefOf(const QTreeWidgetItem *item) const {
    if (!item)
        return {};
    // The tree has two levels, so an item with a parent is a child: its ref is the parent's
    // top-level index and its own index among the parent's children.
    if (const QTreeWidgetItem *parent = item->parent())
        return {m_w.Tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(parent)),
                parent->indexOfChild(const_cast<QTreeWidgetItem *>(item))};
    const int r = m_w.Tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item));
    // A top-level item beyond the model's roots yields an empty ref.
    return r >= 0 && r < m_model.RootCount() ? NodeRef{r, -1} : NodeRef{};
}

void AlbumTreeView::rebuild(int root) {
    QTreeWidgetItem *rootItem = RootItem(root);
    if (!rootItem)
        return;
    // Deleting the children can move the current item, and that signal must not change the model's
    // selection.
    m_syncing = true;
    // takeChildren only detaches the items; qDeleteAll frees them.
    qDeleteAll(rootItem->takeChildren());
    const TreeRoot &r = m_model.Root(root);
    rootItem->setText(0, r.Caption);
    for (const TreeNode &n : r.Children) {
        auto *item = new QTreeWidgetItem(rootItem, {n.Caption});
        item->setIcon(0, TreeIcon(n.ImageIndex));
    }
    rootItem->setExpanded(r.Expanded);
    m_syncing = false;
    // The previous current item may have been deleted, so the model's selection is applied again
    // to the new items.
    select(m_model.Selected());
}

void AlbumTreeView::update(NodeRef node) {
    QTreeWidgetItem *item = Item(node);
    if (!item)
        return;
    // For a root only the caption is refreshed; its icon stays the root icon.
    if (node.child < 0) {
        item->setText(0, m_model.Root(node.root).Caption);
        return;
    }
    const TreeNode &n = m_model.Node(node);
    item->setText(0, n.Caption);
    item->setIcon(0, TreeIcon(n.ImageIndex));
}

void AlbumTreeView::select(NodeRef node) {
    QTreeWidgetItem *item = Item(node);
    // Also returns when both are null, so no signal fires and nothing scrolls.
    if (m_w.Tree->currentItem() == item)
        return;
    // setCurrentItem emits currentItemChanged; the flag keeps that from calling Select on the
    // model again.
    m_syncing = true;
    m_w.Tree->setCurrentItem(item);
    if (item)
        m_w.Tree->scrollToItem(item);
    m_syncing = false;
}

void AlbumTreeView::ContextMenuAt(const QPoint &pos) {
    // A click on an empty area keeps the node selected before.
    if (QTreeWidgetItem *item = m_w.Tree->itemAt(pos))
        m_model.Select(RefOf(item));
    // Asked after the selection above, so the enabled states match the node under the cursor.
    const PopupState s = m_model.PopupMenuAlbumyPopup();
    auto enable = [](QAction *a, bool on) {
        if (a)
            a->setEnabled(on);
    };
    enable(m_w.NowyProjekt, s.NowyProjekt);
    enable(m_w.Otwrzprojekt1, s.Otwrzprojekt1);
    enable(m_w.N12, s.N12);
    enable(m_w.Waciwoci1, s.Waciwoci1);
    enable(m_w.PokazAlbum, s.PokazAlbum);
    enable(m_w.Wylijalbummailem1, s.Wylijalbummailem1);
    enable(m_w.UsunAlbum, s.UsunAlbum);
    if (m_w.Popup)
        m_w.Popup->popup(m_w.Tree->viewport()->mapToGlobal(pos));
}

} // namespace tree
