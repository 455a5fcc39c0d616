#pragma once
// Shows an AlbumTree in a tree widget and forwards the widget's clicks and its pop-up menu to it.
#include "workspace/tree/AlbumTree.h"

#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace tree {

class AlbumTreeView : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTreeWidget *Tree = nullptr; // its first two top-level items are the roots (made when missing)
        QMenu *Popup = nullptr;
        QAction *NowyProjekt = nullptr;
        QAction *Otwrzprojekt1 = nullptr;
        QAction *N12 = nullptr;
        QAction *Waciwoci1 = nullptr;
        QAction *PokazAlbum = nullptr;
        QAction *Wylijalbummailem1 = nullptr;
        QAction *UsunAlbum = nullptr;
    };

    AlbumTreeView(AlbumTree &model, const Widgets &widgets, QObject *parent = nullptr);

    QTreeWidgetItem *RootItem(int root) const;
    QTreeWidgetItem *Item(NodeRef node) const;
    NodeRef RefOf(const QTreeWidgetItem *item) const;

    // A right click at a position of the tree's viewport: selects the node there, when there is
    // one, sets the enabled states and opens the pop-up menu.
    void ContextMenuAt(const QPoint &pos);

private:
    void rebuild(int root);
    void update(NodeRef node);
    void select(NodeRef node);

    AlbumTree &m_model;
    Widgets m_w;
    bool m_syncing = false;
};

} // namespace tree
