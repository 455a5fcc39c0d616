/*
 * Tests AlbumTreeView, which mirrors an AlbumTree into a QTreeWidget and drives a context menu of
 * seven actions. The fixture gives the view a widget with two top-level items, one per branch, and
 * seven actions in a fixed order. It then refreshes the tree, and the widget shows the result.
 * Tests check texts, icons, selection in both directions, and which actions a node enables.
 */
#include "workspace/tree/AlbumTreeView.h"

#include "platform/Ui.h"
#include "workspace/album/AlbumController.h"
#include "workspace/tree/TreeIcons.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tree;
using namespace albumtest;

namespace {

class AlbumTreeViewTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        WriteFile(G().PathPlikiProjektow + "b.album", "<Album AlbumName=\"Beta\"><Picture/></Album>");
        WriteFile(G().PathPlikiProjektow + "a.album", "<Album AlbumName=\"Alfa\"/>");
        WriteFile(G().PathAlbumyPDF + "Wakacje.PDF", "%PDF");
        new QTreeWidgetItem(&widget, {"Projekty"});
        new QTreeWidgetItem(&widget, {"Albumy PDF"});
        // All the actions share one label. Each action's role comes only from its position in
        // Widgets.
        for (QAction *&a : actions)
            a = menu.addAction("x");
        controller.SetTree(&tree);
        tree.SetAlbum(&controller);
        view = std::make_unique<AlbumTreeView>(
            tree, AlbumTreeView::Widgets{&widget, &menu, actions[0], actions[1], actions[2], actions[3],
                                         actions[4], actions[5], actions[6]});
        tree.RefreshAlbumTree(true, true, true, false);
    }
    // Gives "1" or "0" per action, in array order. The strings match the PopupState rows for the
    // same node kinds in the tree tests.
    QStringList enabled() const {
        QStringList out;
        for (QAction *a : actions)
            out << (a->isEnabled() ? "1" : "0");
        return out;
    }
    platform::ScopedScriptedUi ui;
    album::AlbumModel model;
    album::AlbumController controller{model};
    AlbumTree tree;
    QTreeWidget widget;
    QMenu menu;
    std::array<QAction *, 7> actions{};
    std::unique_ptr<AlbumTreeView> view;
};

} // namespace

TEST_F(AlbumTreeViewTest, WidgetMirrorsTheTree) {
    QTreeWidgetItem *projects = widget.topLevelItem(0);
    EXPECT_EQ(projects->text(0), "Projekty [" + G().PathPlikiProjektow + "]");
    ASSERT_EQ(projects->childCount(), 2);
    EXPECT_EQ(projects->child(0)->text(0), "Alfa (0)");
    EXPECT_EQ(projects->child(1)->text(0), "Beta (1)");
    EXPECT_TRUE(projects->isExpanded());
    EXPECT_EQ(widget.topLevelItem(1)->child(0)->text(0), "Wakacje");
    // Icons are compared by their rendered 16-pixel images.
    EXPECT_EQ(projects->child(0)->icon(0).pixmap(16).toImage(), TreeIcon(ImgFile).pixmap(16).toImage());

    // Opening by double-click marks the node in the widget and selects it.
    emit widget.itemDoubleClicked(projects->child(1), 0);
    EXPECT_EQ(model.AlbumName(), "Beta");
    EXPECT_EQ(widget.currentItem(), projects->child(1));
    EXPECT_EQ(projects->child(1)->icon(0).pixmap(16).toImage(), TreeIcon(ImgOpen).pixmap(16).toImage());

    // The widget's selection is the tree's.
    widget.setCurrentItem(widget.topLevelItem(1)->child(0));
    EXPECT_EQ(tree.Selected(), (NodeRef{1, 0}));
}

TEST_F(AlbumTreeViewTest, ContextMenuSelectsAndEnables) {
    QTreeWidgetItem *album = widget.topLevelItem(1)->child(0);
    // Selects the node under the point, sets the actions' enabled state, and shows the menu, which
    // is hidden again before the next call.
    view->ContextMenuAt(widget.visualItemRect(album).center());
    EXPECT_EQ(tree.Selected(), (NodeRef{1, 0}));
    EXPECT_EQ(enabled(), (QStringList{"0", "0", "1", "0", "1", "1", "1"}));
    menu.hide();

    view->ContextMenuAt(widget.visualItemRect(widget.topLevelItem(0)->child(0)).center());
    EXPECT_EQ(enabled(), (QStringList{"1", "1", "1", "1", "0", "0", "1"}));
    menu.hide();

    // Showing the PDF album goes through the real file name.
    view->ContextMenuAt(widget.visualItemRect(album).center());
    menu.hide();
    // The fifth action shows the selected PDF album, opened by its real file name.
    actions[4]->trigger();
    EXPECT_EQ(ui->ShellOpened(), QStringList{G().PathAlbumyPDF + "Wakacje.PDF"});
}
