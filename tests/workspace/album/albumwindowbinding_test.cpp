/*
 * Checks that AlbumWindowBinding keeps plain Qt widgets and an AlbumController's model in step. A
 * loaded project or a model edit shows at once in the window title, the HTML name line, the photo
 * tab's caption, the text fields and the photo list. Edits in the text fields, or a click on the
 * name line's link, go back to the controller. The fixture builds a tab widget whose second tab is
 * the photo page, plus an 11-column list, and hands them to the binding.
 */
#include "workspace/album/AlbumWindowBinding.h"

#include "platform/Ui.h"
#include "workspace/album/ProjectFile.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace album;
using namespace albumtest;

namespace {

class AlbumWindowBindingTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // The page is handed to the tab widget, which owns it; it sits at index 1 behind "other",
        // matching the 1 at the end of Widgets.
        page = new QWidget;
        pager.addTab(new QWidget, "other");
        pager.addTab(page, "photos");
        // Column c holds SubItems[c - 1], as the checks with 1 + Sub... show; column 0 is the
        // caption column.
        list.setColumnCount(11);
        binding = std::make_unique<AlbumWindowBinding>(
            controller, AlbumWindowBinding::Widgets{&window, &nameLine, &pager, page, &name, &description,
                                                    &common, &list, 1});
    }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            out << list.topLevelItem(i)->text(c);
        return out;
    }
    platform::ScopedScriptedUi ui;
    AlbumModel model;
    AlbumController controller{model};
    QMainWindow window;
    QLabel nameLine;
    QTabWidget pager;
    QWidget *page = nullptr;
    QLineEdit name, common;
    QPlainTextEdit description;
    QTreeWidget list;
    // Declared last, so the binding is destroyed before the widgets and controller it was given.
    std::unique_ptr<AlbumWindowBinding> binding;
};

} // namespace

TEST_F(AlbumWindowBindingTest, LoadedProjectShowsInTheWidgets) {
    AlbumData a;
    a.Name = "Góry & doliny";
    // The model keeps CRLF and the text edit shows a plain LF; in the other direction, a typed LF
    // becomes CRLF.
    a.Description = "jeden\r\ndwa";
    a.CommonTitle = "wspólny";
    a.Photos.push_back(Photo(root + "a.jpg", "A", "", "{1}", "1"));
    a.Photos.push_back(Photo(root + "b.jpg", "B", "", "{2}", ""));
    a.Photos.push_back(Photo(root + "c.jpg", "", "", "{3}", ""));
    Renumber(a);
    const QString path = G().PathPlikiProjektow + "g.album";
    ASSERT_TRUE(WriteProjectFile(path, a, nullptr));
    ASSERT_EQ(controller.LoadProjectFile(path, false), 1);

    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Vellumo  [Góry & doliny]"));
    EXPECT_EQ(nameLine.text(), QString::fromUtf8("Nazwa albumu: <a href=\"zmien\">Góry &amp; doliny</a>"));
    EXPECT_EQ(pager.tabText(1), QString::fromUtf8("Lista zdjęć w albumie [3]"));
    EXPECT_EQ(name.text(), QString::fromUtf8("Góry & doliny"));
    EXPECT_EQ(description.toPlainText(), "jeden\ndwa");
    EXPECT_EQ(common.text(), QString::fromUtf8("wspólny"));
    EXPECT_EQ(column(1 + SubOrdinal), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(1 + SubPath), (QStringList{root + "a.jpg", root + "b.jpg", root + "c.jpg"}));
    EXPECT_EQ(column(1 + SubTitlePage), (QStringList{"1", "", ""}));
    // The empty caption column, which the large icons show, names each photo to a screen reader.
    EXPECT_EQ(column(0), (QStringList{"", "", ""}));
    EXPECT_EQ(list.topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(), "A");
    // With no title, the accessible text falls back to the file name.
    EXPECT_EQ(list.topLevelItem(2)->data(0, Qt::AccessibleTextRole).toString(), "c.jpg"); // no title
    // The first photo is selected after the load.
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().front(), list.topLevelItem(0));

    // Edits of the model show at once; the selection stays with the widget's items.
    list.topLevelItem(2)->setSelected(true);
    // Titles A, B, C become B, A, C after the swap, B, A after removing row 2, and B, A, D after
    // the append; renumbering gives 1, 2, 3.
    model.SwapPhotoItems(0, 1);
    model.RemovePhotos({2});
    model.AppendPhoto(Photo(root + "d.jpg", "D", "", "{4}", ""));
    model.RenumberPhotos();
    EXPECT_EQ(column(1 + SubTitle), (QStringList{"B", "A", "D"}));
    EXPECT_EQ(column(1 + SubOrdinal), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(pager.tabText(1), QString::fromUtf8("Lista zdjęć w albumie [3]"));
}

TEST_F(AlbumWindowBindingTest, HiddenTextControlsEditTheAlbum) {
    controller.ResetToNewAlbum();
    name.setText("Nowa");
    EXPECT_EQ(model.AlbumName(), "Nowa");
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(window.windowTitle(), "Vellumo  [nowy album*]");
    description.setPlainText("a\nb");
    EXPECT_EQ(model.Description(), "a\r\nb");
    common.setText("t");
    EXPECT_EQ(model.CommonTitle(), "t");
}

TEST_F(AlbumWindowBindingTest, NameLineLinkOpensTheProperties) {
    int calls = 0;
    controller.SetAlbumInfoEditor([&](AlbumInfoFields &, const QString &) {
        ++calls;
        return false;
    });
    // zmien is the link target that the name line's HTML holds.
    emit nameLine.linkActivated("zmien");
    EXPECT_EQ(calls, 1);
}
