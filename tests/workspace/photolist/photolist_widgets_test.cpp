// The photo list page driven headless: the list, the large-icon view, the buttons, the details
// panel, the preview delay and the thumbnails of an opened album.
#include "workspace/photolist/PhotoCellPainter.h"
#include "workspace/photolist/PhotoIconView.h"
#include "workspace/photolist/PhotoListController.h"

#include "platform/LineEdit.h"
#include "platform/MemoEdit.h"
#include "platform/PaintBox.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/AlbumWindowBinding.h"
#include "workspace/album/ProjectFile.h"

#include "tests/workspace/photolist/PhotoListTestHelpers.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace photolist;
using namespace photolisttest;

namespace {

// The photo list page as the main window builds it, with the album bound to it.
class PhotoListPageTest : public PhotoListFixture {
protected:
    // Builds the page in the shape the controller expects: the stacked list, the buttons, the
    // rotate menu, the preview timer and the details panel. Only then does it construct the album
    // controller, the binding and the photo list controller. The widgets must exist first, because
    // both Widgets aggregates take raw pointers into the page.
    void SetUp() override {
        PhotoListFixture::SetUp();
        page = std::make_unique<QWidget>();
        stack = new QStackedWidget(page.get());
        list = new QTreeWidget(stack);
        // Eleven columns, of which only 1 to 5 stay visible. Column 0 and columns 6 to 10 are
        // hidden, so any current index the tests check must land in 1 to 5.
        list->setColumnCount(11);
        list->setColumnHidden(0, true);
        for (int c = 6; c <= 10; ++c)
            list->setColumnHidden(c, true);
        // Entry 0 is a placeholder, so widths[c] lines up with column c. Column 2 (180) is the
        // title column that FitTitleColumn resizes. The other four visible widths, 80 + 150 + 280
        // + 90 = 600, appear in the expected widths of the title-column tests.
        const int widths[] = {0, 80, 180, 150, 280, 90};
        for (int c = 1; c <= 5; ++c)
            list->setColumnWidth(c, widths[c]);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->header()->setStretchLastSection(false);
        stack->addWidget(list);
        add = button("Dodaj");
        del = button("Usuń");
        up = button("Góra");
        down = button("Dół");
        detailed = button("Lista");
        detailed->setProperty("Tag", 1);
        icons = button("Miniatury");
        icons->setProperty("Tag", 2);
        // One exclusive pair, the detailed list down at start, as in the main window.
        auto *views = new QButtonGroup(page.get());
        for (QToolButton *b : {detailed, icons}) {
            b->setCheckable(true);
            views->addButton(b);
        }
        detailed->setChecked(true);
        rotate = button("Obróć");
        // Delete, Up and Down start disabled, so a test that finds them enabled after Open shows
        // that the controller enabled them.
        for (QToolButton *b : {del, up, down})
            b->setEnabled(false);
        menu = new QMenu(page.get());
        // The actions are added in the order 1, 2, 3, 5, 4, each with a matching "Tag". The rotate
        // test triggers actions().at(1), so it relies on this order to reach tag 2.
        for (int tag : {1, 2, 3, 5, 4})
            menu->addAction(QString::number(tag))->setProperty("Tag", tag);
        // A 100 ms single-shot timer. The preview test counts on each selection restarting it, and
        // its 150 ms wait is longer than this interval.
        timer = new QTimer(page.get());
        timer->setInterval(100);
        timer->setSingleShot(true);
        preview = new platform::PaintBox(page.get());
        box = new QGroupBox(page.get());
        label = new QLabel("Opis", box);
        fileName = new QLineEdit(box);
        // The details fields start read-only. The first test checks that a selected photo makes
        // the title and memo writable, and that an empty selection makes them read-only again.
        fileName->setReadOnly(true);
        title = new platform::LineEdit(box);
        title->setReadOnly(true);
        memo = new platform::MemoEdit(box);
        memo->setReadOnly(true);
        titlePage = new QCheckBox(box);
        auto *layout = new QVBoxLayout(page.get());
        for (QWidget *w : std::initializer_list<QWidget *>{add, del, up, down, detailed, icons, rotate, stack,
                                                           preview, box})
            layout->addWidget(w);
        auto *boxLayout = new QVBoxLayout(box);
        for (QWidget *w : std::initializer_list<QWidget *>{label, fileName, title, memo, titlePage})
            boxLayout->addWidget(w);

        // Of the binding's widget slots, only the page and the list are filled; the others are
        // null.
        controller = std::make_unique<album::AlbumController>(model);
        binding = std::make_unique<album::AlbumWindowBinding>(
            *controller, album::AlbumWindowBinding::Widgets{page.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, list, 1});
        editor = std::make_unique<PhotoListEditor>(model);
        photoList = std::make_unique<PhotoListController>(
            *editor,
            PhotoListController::Widgets{list, 1, stack, add, del, up, down, detailed, icons, rotate, menu, timer,
                                         preview, box, label, fileName, title, memo, titlePage},
            cache.get());
    }
    // Teardown runs roughly in reverse order of construction. The photo list controller and the
    // editor go first, since they hold widget pointers and the editor. The binding goes before the
    // page, whose destruction frees every child widget. The album controller goes last, after the
    // binding that referred to it.
    void TearDown() override {
        photoList.reset();
        editor.reset();
        binding.reset();
        page.reset();
        controller.reset();
        PhotoListFixture::TearDown();
    }
    // Each button is a child of the page, so the page frees it.
    QToolButton *button(const char *caption) {
        auto *b = new QToolButton(page.get());
        b->setText(QString::fromUtf8(caption));
        return b;
    }
    // Loads an album of `count` photos through the project file, as Open does.
    void Open(const album::AlbumData &a) {
        // Writes the album to album.album under root and reads it back through the controller. A
        // failed ASSERT here ends only this helper, not the calling test.
        const QString path = root + "album.album";
        ASSERT_TRUE(album::WriteProjectFile(path, a, nullptr));
        ASSERT_EQ(controller->LoadProjectFile(path, false), 1);
    }
    // Reads isSelected for each row in order, so the result is ascending whatever order the rows
    // were selected in.
    QList<int> ListSelection() const {
        QList<int> rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->isSelected())
                rows << r;
        return rows;
    }
    // Sub-item k sits in column k + 1, because column 0 holds none. For example, album::SubTitle
    // is read from column 1 + SubTitle.
    QStringList ListColumn(int subText) const {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out << list->topLevelItem(r)->text(1 + subText);
        return out;
    }
    // Selects rows in the list as a user's clicks leave them.
    void SelectInList(const QList<int> &rows) {
        // Clearing first makes the result exactly the given rows; an empty list leaves nothing
        // selected. Each setSelected goes through the selection model, so the controller reacts as
        // it would to clicks.
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }

    // Scripted dialogs: AnswerPaths supplies the file choice for Add, and Messages() collects what
    // would have been shown.
    platform::ScopedScriptedUi ui;
    // The model is declared before the controller and the editor, which hold references to it, so
    // it is destroyed after them.
    album::AlbumModel model;
    std::unique_ptr<album::AlbumController> controller;
    std::unique_ptr<QWidget> page;
    QStackedWidget *stack = nullptr;
    QTreeWidget *list = nullptr;
    QToolButton *add = nullptr, *del = nullptr, *up = nullptr, *down = nullptr, *detailed = nullptr,
                *icons = nullptr, *rotate = nullptr;
    QMenu *menu = nullptr;
    QTimer *timer = nullptr;
    platform::PaintBox *preview = nullptr;
    QGroupBox *box = nullptr;
    QLabel *label = nullptr;
    QLineEdit *fileName = nullptr, *title = nullptr;
    QPlainTextEdit *memo = nullptr;
    QCheckBox *titlePage = nullptr;
    std::unique_ptr<album::AlbumWindowBinding> binding;
    std::unique_ptr<PhotoListEditor> editor;
    std::unique_ptr<PhotoListController> photoList;
};

} // namespace

TEST_F(PhotoListPageTest, OpenedAlbumShowsTheFirstPhotoWithoutChanges) {
    album::AlbumData a = NumberedAlbum(root, 3);
    a.Photos[0].Item.Description = "jeden\ndwa";
    Open(a);
    // Loading selects row 0 and fills the panel from it, yet it must not mark the album modified.
    EXPECT_EQ(ListSelection(), QList<int>{0});
    EXPECT_EQ(fileName->text(), root + "p0.jpg");
    EXPECT_EQ(title->text(), "p0");
    EXPECT_EQ(memo->toPlainText(), "jeden\ndwa");
    // In NumberedAlbum's data, photo 0 has the title-page sub-item "1", as the SubTitlePage column
    // in the next test shows ("1", "0", ""), so the box comes up checked.
    EXPECT_TRUE(titlePage->isChecked());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(title->isReadOnly());
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    EXPECT_FALSE(model.Modified());

    // An empty selection empties and disables the panel. Filling the fields this way must not
    // count as an edit.
    SelectInList({});
    EXPECT_EQ(fileName->text(), "");
    EXPECT_EQ(title->text(), "");
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_FALSE(titlePage->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(title->isReadOnly());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(rotate->isEnabled());
    EXPECT_FALSE(model.Modified());
}

TEST_F(PhotoListPageTest, TypingAndClickingEditTheSelectedPhoto) {
    Open(NumberedAlbum(root, 3));
    SelectInList({1});
    // Selecting all before typing replaces the title. Each keystroke updates the model and the
    // list row at once, so the list shows "Zamek" after the last one.
    title->selectAll();
    QTest::keyClicks(title, "Zamek");
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(model.Photo(1).Item.Title, "Zamek");
    EXPECT_EQ(ListColumn(album::SubTitle), (QStringList{"p0", "Zamek", "p2"}));
    // Editing the title leaves the other sub-items of the rows untouched.
    EXPECT_EQ(ListColumn(album::SubTitlePage), (QStringList{"1", "0", ""}));

    // Moving to the end appends to the existing description, so "d1" becomes "d1 opis".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " opis");
    EXPECT_EQ(model.Photo(1).Item.Description, "d1 opis");

    // Photo 1 starts with "0", so the click checks the box and stores "1".
    titlePage->click();
    EXPECT_EQ(model.Photo(1).SubItems[album::SubTitlePage], "1");

    // Moving the selection fills the panel again and edits nothing.
    const album::AlbumData edited = model.Data();
    model.SetModified(false);
    SelectInList({2});
    SelectInList({0});
    EXPECT_EQ(title->text(), "p0");
    EXPECT_EQ(model.Data(), edited);
    EXPECT_FALSE(model.Modified());
}

// Pasted and dropped text is stored as typing would store it: no tab or control character
// reaches the title or the description.
TEST_F(PhotoListPageTest, PastedAndDroppedTextIsStoredAsTyped) {
    // One input text and what it must become in the title and in the description.
    struct Case {
        const char *name;
        QString text, title, description;
    };
    const Case cases[] = {
        {"tab", "a\tb", "a b", "a b"},
        {"control", QString::fromUtf8("a\x01" "b\x1b" "c\x7f" "d\u009f" "e"), "abcde", "abcde"},
        {"line breaks", "a\rb\nc\r\nd\r\n", "a b c d ", "a\r\nb\r\nc\r\nd\r\n"},
        {"separators", QString::fromUtf8("a\u2028b\u2029c"), "a b c", "a\r\nb\r\nc"},
        {"plain", QString::fromUtf8("Zamek nad Wisłą"), QString::fromUtf8("Zamek nad Wisłą"),
         QString::fromUtf8("Zamek nad Wisłą")},
    };
    Open(NumberedAlbum(root, 2));
    SelectInList({1});
    // Sends a drag enter and then a drop at (4, 4) to the target with the text as MIME data, the
    // same sequence a mouse drag produces.
    auto drop = [](QWidget *target, const QString &text) {
        QMimeData mime;
        mime.setText(text);
        // A drop goes to the widget that took the drag in.
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ctrl+V over a full selection replaces the whole field, so the model must hold exactly
        // the cleaned case text.
        QGuiApplication::clipboard()->setText(c.text);
        title->setFocus();
        title->selectAll();
        testsupport::KeyClickWithModifiers(title, Qt::Key_V, Qt::ControlModifier);
        memo->setFocus();
        memo->selectAll();
        testsupport::KeyClickWithModifiers(memo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(model.Photo(1).Item.Title, c.title);
        EXPECT_EQ(model.Photo(1).Item.Description, c.description);

        // Clearing first makes the dropped text the field's whole content, so the same expected
        // values apply to the drop.
        title->clear();
        memo->clear();
        drop(title, c.text);
        // QPlainTextEdit handles drag and drop on its viewport, so the memo's drop events go there
        // and not to the memo itself.
        drop(memo->viewport(), c.text);
        EXPECT_EQ(model.Photo(1).Item.Title, c.title);
        EXPECT_EQ(model.Photo(1).Item.Description, c.description);
    }
}

TEST_F(PhotoListPageTest, ButtonsFollowTheWholeSelectionOfTheList) {
    Open(NumberedAlbum(root, 3));
    // With two photos selected, only Delete stays enabled; Up, Down and Rotate are enabled only in
    // the single-selection cases shown here.
    SelectInList({0, 1});
    EXPECT_TRUE(del->isEnabled());
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_FALSE(rotate->isEnabled());
    // Ctrl-click on the second photo: the first stays selected.
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(ListSelection(), QList<int>{0});
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    EXPECT_TRUE(rotate->isEnabled());
}

TEST_F(PhotoListPageTest, ButtonsDeleteAndMoveInTheList) {
    Open(NumberedAlbum(root, 4));
    SelectInList({1});
    // Down on row 1 swaps p1 and p2. Ordinals are renumbered in row order, and both the selection
    // and the current index follow p1 to row 2, which is why the panel shows "p1".
    down->click();
    EXPECT_EQ(ListColumn(album::SubTitle), (QStringList{"p0", "p2", "p1", "p3"}));
    EXPECT_EQ(ListColumn(album::SubOrdinal), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(ListSelection(), QList<int>{2});
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_EQ(title->text(), "p1");
    EXPECT_TRUE(model.Modified());

    SelectInList({2, 3});
    // Deleting rows 2 and 3 (p1 and p3) leaves p0 and p2. The selection lands on row 1, the last
    // row, so Down turns off.
    del->click();
    EXPECT_EQ(ListColumn(album::SubTitle), (QStringList{"p0", "p2"}));
    EXPECT_EQ(ListSelection(), QList<int>{1});
    EXPECT_EQ(title->text(), "p2");
    EXPECT_FALSE(down->isEnabled());

    // Up moves p2 to the top; at row 0, Up disables and Down enables.
    up->click();
    EXPECT_EQ(ListColumn(album::SubTitle), (QStringList{"p2", "p0"}));
    EXPECT_EQ(ListSelection(), QList<int>{0});
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());

    SelectInList({0, 1});
    // Deleting every row leaves the list empty, with Delete and the panel both disabled.
    del->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(box->isEnabled());
}

TEST_F(PhotoListPageTest, AddButtonAppendsTheChosenFiles) {
    Open(NumberedAlbum(root, 1));
    // The scripted dialog answers with two paths. They are appended after p0 in the given order
    // with ordinals 2 and 3, and the file-name column shows only the name.
    ui->AnswerPaths({root + "a.jpg", root + "b.png"});
    add->click();
    EXPECT_EQ(ListColumn(album::SubFileName), (QStringList{"p0.jpg", "a.jpg", "b.png"}));
    EXPECT_EQ(ListColumn(album::SubOrdinal), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ListSelection(), QList<int>{0}); // adding selects nothing new
    EXPECT_TRUE(model.Modified());
}

TEST_F(PhotoListPageTest, PreviewFollowsTheLastOfQuickSelections) {
    Open(NumberedAlbum(root, 4));
    // QTRY_COMPARE processes events until the timer-driven count reaches 1, the preview for the
    // selection the load made.
    QTRY_COMPARE(photoList->PreviewUpdates(), 1); // the selection made by the load
    // Each quick selection restarts the single-shot timer and paints nothing at once, so the count
    // is still 1 after all three.
    for (int r : {1, 2, 3}) {
        SelectInList({r});
        EXPECT_TRUE(timer->isActive());
    }
    EXPECT_EQ(photoList->PreviewUpdates(), 1);
    QTRY_COMPARE(photoList->PreviewUpdates(), 2);
    // Waiting longer than the 100 ms interval shows that the three selections produced exactly one
    // more preview, not three.
    QTest::qWait(150);
    EXPECT_EQ(photoList->PreviewUpdates(), 2);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(PhotoListPageTest, LargeIconsShareTheListAndItsSelection) {
    Open(NumberedAlbum(root, 3));
    // The click puts the controller's icon view on top of the stack, with a 254 by 204 grid and
    // the list's three rows.
    icons->click();
    PhotoIconView *view = photoList->IconView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(stack->currentWidget(), view);
    EXPECT_TRUE(photoList->LargeIconsShown());
    EXPECT_EQ(view->gridSize(), QSize(254, 204));
    EXPECT_EQ(view->model()->rowCount(), 3);

    // A click in the icon view is a selection of the list.
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(ListSelection(), QList<int>{2});
    EXPECT_EQ(title->text(), "p2");
    // Delete removes the row from the icon view too. Its selection moves to row 1, the new last
    // row, as it does in the list.
    del->click();
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {}));

    // The cells paint (the album's photo files do not exist: placeholders).
    page->resize(800, 600);
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    detailed->click();
    EXPECT_EQ(stack->currentWidget(), list);

    // Back to the icons from a current item in the list's title column: the arrows go on there.
    list->setCurrentIndex(list->model()->index(0, 2));
    ASSERT_EQ(ListSelection(), QList<int>{0});
    icons->click();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(ListSelection(), QList<int>{1});
    EXPECT_EQ(title->text(), "p1");
}

TEST_F(PhotoListPageTest, DetailedRowsAreTallEnoughForTheirText) {
    Open(NumberedAlbum(root, 2));
    page->resize(800, 400);
    page->show();
    // At each of the four font sizes, the first row must be at least the font's height plus 3
    // pixels tall.
    for (int points : {8, 9, 12, 16}) {
        QFont font = list->font();
        font.setPointSize(points);
        list->setFont(font);
        const QFontMetrics metrics(font);
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        // The whole text, descenders and the hook of "ę" included, above the grid line.
        EXPECT_GE(row.height(), metrics.height() + 3) << points << " pt";
    }
}

TEST_F(PhotoListPageTest, ViewFollowsTheButtonThatIsDownHoweverItGotDown) {
    Open(NumberedAlbum(root, 2));
    // A screen reader's "Toggle" action checks the button without clicking it.
    const auto toggle = [](QToolButton *b) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(icons);
    EXPECT_TRUE(icons->isChecked());
    EXPECT_TRUE(photoList->LargeIconsShown());
    toggle(detailed);
    EXPECT_TRUE(detailed->isChecked());
    EXPECT_EQ(stack->currentWidget(), list);
    // Set down by the program (the first activation) or by the keyboard: the same.
    icons->setChecked(true);
    EXPECT_TRUE(photoList->LargeIconsShown());
    detailed->setFocus();
    QTest::keyClick(detailed, Qt::Key_Space);
    EXPECT_EQ(stack->currentWidget(), list);
}

TEST_F(PhotoListPageTest, OpenedAlbumGetsItsThumbnailsWithoutPainting) {
    album::AlbumData a;
    // Makes 24 real 40 by 30 JPEGs with ordinals 1 to 24, so the thumbnail queue has files to work
    // on.
    for (int i = 0; i < 24; ++i) {
        const QString path = testsupport::MakeTestJpeg(root + "foto" + QString::number(i) + ".jpg", 40, 30, 80);
        a.Photos.push_back(album::MakePhotoEntry(path, i + 1));
    }
    Open(a);
    // Blocks until the background work started by the load is done; nothing here paints the icon
    // view.
    cache->WaitForBackgroundThumbnails();
    for (const album::PhotoEntry &e : a.Photos) {
        const QString thumb = cache->ThumbnailPath(e.Path());
        EXPECT_TRUE(QFileInfo::exists(thumb)) << e.Path().toStdString();
    }
    // A 40 by 30 photo scaled to width 250 keeps its 4:3 shape: 30 × 250 / 40 = 187.5, stored as
    // 187.
    EXPECT_EQ(StoredSize(cache->ThumbnailPath(a.Photos[0].Path())), QSize(250, 187));

    // A photo added later is queued too.
    const QString later = testsupport::MakeTestJpeg(root + "pozniej.jpg", 30, 40, 80);
    ui->AnswerPaths({later});
    add->click();
    cache->WaitForBackgroundThumbnails();
    EXPECT_TRUE(QFileInfo::exists(cache->ThumbnailPath(later)));
}

TEST_F(PhotoListPageTest, RotateMenuRewritesThePhotoAndKeepsTheAlbum) {
    const QString photo = testsupport::MakeTestJpeg(root + "foto.jpg", 48, 24);
    album::AlbumData a;
    a.Photos.push_back(album::MakePhotoEntry(photo, 1));
    Open(a);
    ASSERT_EQ(ListSelection(), QList<int>{0});
    // After rotating, the 48 by 24 file is stored as 24 by 48 and the original is kept as
    // foto_oryginal.jpg. The album keeps the same path, stays unmodified and shows no message.
    menu->actions().at(1)->trigger(); // "Tag" 2: 90 degrees left
    EXPECT_EQ(StoredSize(photo), QSize(24, 48));
    EXPECT_TRUE(QFileInfo::exists(root + "foto_oryginal.jpg"));
    EXPECT_EQ(fileName->text(), photo);
    EXPECT_FALSE(model.Modified());
    EXPECT_TRUE(ui->Messages().isEmpty());
}

TEST_F(PhotoListPageTest, TitleColumnTakesTheFreeWidth) {
    list->resize(800, 300);
    // Free width is the list width minus 30 minus the other visible columns: 800 − 30 − 600 = 170.
    photoList->FitTitleColumn();
    EXPECT_EQ(list->columnWidth(2), 800 - 30 - (80 + 150 + 280 + 90));
    list->resize(500, 300);
    // Here 500 − 30 − 600 = −130, and the column gets 100 instead, a lower bound on the title
    // width.
    photoList->FitTitleColumn();
    EXPECT_EQ(list->columnWidth(2), 100);
}

TEST_F(PhotoListPageTest, TitleColumnFitsWhenTheListIsShown) {
    // A first start in large icons: the window gets its size while the detailed list is hidden.
    Open(NumberedAlbum(root, 2));
    icons->click();
    page->resize(400, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The window grows while the list is hidden, so switching back to the detailed view must refit
    // the title column to the new width.
    page->resize(1200, 600);
    QCoreApplication::processEvents();
    detailed->click();
    QCoreApplication::processEvents();
    ASSERT_GT(list->width(), 1000);
    EXPECT_EQ(list->columnWidth(2), list->width() - 30 - (80 + 150 + 280 + 90));
    // And when the window changes size while the list is shown.
    page->resize(1000, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(2), list->width() - 30 - (80 + 150 + 280 + 90));
}

TEST(PhotoIconCellTest, TitleUnderTheIcon) {
    album::PhotoEntry e;
    // Sixty-one characters are cut to the first 60 plus "...", and exactly 60 are kept whole. A
    // title-page value of "1" appends "*)" and "0" appends nothing. SubTitle itself is never read.
    const QString sixtyOne = QString(60, 'a') + "b";
    e.SubItems[album::SubTitleCopy] = sixtyOne;
    EXPECT_EQ(IconTitleText(e), QString(60, 'a') + "...");
    e.SubItems[album::SubTitlePage] = "1";
    EXPECT_EQ(IconTitleText(e), QString(60, 'a') + "...*)");
    e.SubItems[album::SubTitleCopy] = QString(60, 'a');
    EXPECT_EQ(IconTitleText(e), QString(60, 'a') + "*)");
    e.SubItems[album::SubTitlePage] = "0";
    e.SubItems[album::SubTitle] = "not shown"; // the cell shows the title's second copy
    EXPECT_EQ(IconTitleText(e), QString(60, 'a'));
}

TEST(PhotoIconCellTest, MarkColourFollowsTheRowAndTheSelection) {
    album::PhotoEntry e;
    e.SubItems[album::SubTitleCopy] = "tytuł";
    // Paints one cell onto a black image with a white background, for a given row and selection
    // state.
    auto paint = [&](int row, bool selected) {
        QImage image(250, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        PaintPhotoCell(p, QRect(0, 0, 250, 200), e, row, selected, Qt::white, 13, QString(),
                       ThumbnailState::Pending);
        p.end();
        return image;
    };
    // Inside the band, left of the photo's box.
    const QPoint inside(4, 100);
    // Rows 0, 1 and 2 get red, green and blue marks, and row 3 repeats row 0's colour exactly, so
    // the colour cycles every three rows.
    const QRgb red = paint(0, false).pixel(inside);
    const QRgb green = paint(1, false).pixel(inside);
    const QRgb blue = paint(2, false).pixel(inside);
    const QRgb redAgain = paint(3, false).pixel(inside);
    EXPECT_GT(qRed(red), qGreen(red));
    EXPECT_GT(qRed(red), qBlue(red));
    EXPECT_GT(qGreen(green), qRed(green));
    EXPECT_GT(qGreen(green), qBlue(green));
    EXPECT_GT(qBlue(blue), qRed(blue));
    EXPECT_GT(qBlue(blue), qGreen(blue));
    EXPECT_EQ(redAgain, red);
    // Alpha 10 is a faint tint over the white cell.
    EXPECT_GT(qGreen(red), 230);
    // The selected cell: a light blue fill and a blue 2-pixel outline on the band's edge.
    const QImage selected = paint(0, true);
    const QRgb fill = selected.pixel(inside);
    EXPECT_GT(qBlue(fill), qRed(fill));
    EXPECT_LT(qRed(fill), 240);
    // Pixel (2, 100) lies on the selection outline, bluer than the lighter fill at x = 4.
    const QRgb edge = selected.pixel(2, 100);
    EXPECT_GT(qBlue(edge), 150);
    EXPECT_LT(qRed(edge), 100);
    // Outside the band (the corner) stays the cell's background.
    EXPECT_EQ(selected.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(PhotoIconCellTest, TitleSitsAtTheBottomAboveThePhoto) {
    album::PhotoEntry e;
    // Paints the cell with the given title and lists each y from 151 to 195 where some x in 20 to
    // 229 is grey: green under 200 and about equal to blue. The break records each row once.
    auto inkRows = [&](const QString &t) {
        e.SubItems[album::SubTitleCopy] = t;
        QImage image(250, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintPhotoCell(p, QRect(0, 0, 250, 200), e, 0, false, Qt::white, 13, QString(), ThumbnailState::Pending);
        p.end();
        // Rows holding grey text pixels in the middle of the cell.
        QList<int> rows;
        for (int y = 0; y < 200; ++y)
            for (int x = 20; x < 230; ++x) {
                const QRgb c = image.pixel(x, y);
                // Grey text under the faint red mark.
                if (y > 150 && y < 196 && qGreen(c) < 200 && std::abs(qGreen(c) - qBlue(c)) < 10) {
                    rows << y;
                    break;
                }
            }
        return rows;
    };
    const QList<int> one = inkRows("Zamek");
    ASSERT_FALSE(one.isEmpty());
    EXPECT_LT(one.back(), 200);
    // Three copies of a long phrase wrap onto several lines. Their first ink row lies above the
    // single word's first ink row, so the text grows upward from a fixed bottom.
    const QList<int> two = inkRows(QString("Zamek na wzgórzu ").repeated(3));
    ASSERT_FALSE(two.isEmpty());
    EXPECT_LT(two.front(), one.front()); // a wrapped title grows upward
}

// Whatever last moved the list's current item, Down in the detailed list goes to the next photo
// and the details panel shows it, so what is typed next lands on that photo.
struct ArrowAfterCase {
    const char *name;
    std::function<void()> act; // leaves photo `at` selected
    // The row selected after act. Rows at + 1 and at + 2 must exist, so with five photos at is at
    // most 2.
    int at;
};

TEST_F(PhotoListPageTest, DownMovesToTheNextPhotoWhateverMovedTheCurrentItem) {
    // Traces after a fresh load with row 0 selected. In the icon view, Right goes from 0 to 1. Up
    // on row 2 moves it to 1, Down on row 0 moves it to 1, and Delete of row 1 leaves row 1
    // selected.
    const std::vector<ArrowAfterCase> cases = {
        {"project loaded", [] {}, 0},
        {"view switched to Lista",
         [this] {
             icons->click();
             QTest::keyClick(photoList->IconView(), Qt::Key_Right);
             detailed->click();
         },
         1},
        {"Góra",
         [this] {
             SelectInList({2});
             up->click();
         },
         1},
        {"Dół", [this] { down->click(); }, 1},
        {"Usuń",
         [this] {
             SelectInList({1});
             del->click();
         },
         1},
    };
    // Showing the page lets the key clicks and focus changes below reach visible widgets.
    page->resize(900, 600);
    page->show();
    for (const ArrowAfterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the five-photo album, so moves, deletions and "Nowy" from the last
        // case do not carry over.
        Open(NumberedAlbum(root, 5));
        c.act();
        ASSERT_EQ(ListSelection(), QList<int>{c.at});
        const QString next = list->topLevelItem(c.at + 1)->text(1 + album::SubTitle);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(ListSelection(), QList<int>{c.at + 1});
        EXPECT_EQ(title->text(), next);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(ListSelection(), QList<int>{c.at + 2});
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(ListSelection(), QList<int>{c.at + 1});
        // Whatever column the case left the current item in, it must be one of the visible columns
        // after the arrows.
        EXPECT_FALSE(list->isColumnHidden(list->currentIndex().column()));

        // Typed text goes to the photo shown.
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, "Nowy");
        EXPECT_EQ(model.Photo(c.at + 1).Item.Title, "Nowy");
    }
}
