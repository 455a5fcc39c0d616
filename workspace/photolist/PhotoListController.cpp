/*
 * Wires the photo list page to the PhotoListEditor in both directions. Widget signals from the
 * buttons, rotate menu actions, view toggles, detail fields and list selection become editor
 * calls, and editor signals come back as showSelection, showButtons, showDetails and repaints. Two
 * flags, m_showingSelection and m_fillingDetails, mark the controller's own writes to the widgets,
 * so the signals those writes raise are not sent back as user actions. The constructor adds the
 * icon view to the list's stack, and connectThumbnails queues thumbnails for reset or inserted
 * album rows and redraws the icon view as they arrive.
 */
#include "workspace/photolist/PhotoListController.h"

#include "photos/ThumbnailCache.h"
#include "platform/PaintBox.h"
#include "workspace/photolist/PhotoCellPainter.h"
#include "workspace/photolist/PhotoIconView.h"
#include "workspace/photolist/PhotoListGridDelegate.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace photolist {

PhotoListController::PhotoListController(PhotoListEditor &editor, const Widgets &widgets, MiniaturyUnit *cache,
                                         QObject *parent)
    : QObject(parent), m_editor(editor), m_w(widgets), m_cache(cache ? cache : &ThumbnailCache()) {
    if (m_w.List)
        m_w.List->setItemDelegate(new PhotoListGridDelegate(m_w.List));
    if (m_w.List && m_w.ListStack) {
        // The icon view exists only when both the list and its stack are given; otherwise
        // m_iconView stays null and LargeIconsShown is always false.
        m_iconView = new PhotoIconView(m_editor.Model(), m_w.List, m_w.ListStack);
        MiniaturyUnit *thumbnails = m_cache;
        // The lookup captures the cache pointer, not this, and replaces the delegate's default so
        // that both the preview and the icons use the same cache.
        m_iconView->Delegate()->SetThumbnailLookup([thumbnails](const QString &photoPath, bool *pending) {
            return thumbnails->GetThumbnailNoWait(photoPath, pending);
        });
        m_w.ListStack->addWidget(m_iconView);
        // Tab reaches the icon view where it reaches the detailed list, not after the whole page.
        QWidget::setTabOrder(m_w.List, m_iconView);
    }
    // The list gets its real width only when shown (the stack sizes its current page alone): the
    // title column follows the list's own size, not the window's.
    if (m_w.List)
        m_w.List->installEventFilter(this);
    connectWidgets();
    connectThumbnails();
}

bool PhotoListController::eventFilter(QObject *watched, QEvent *event) {
    // Both events refit the title column; the event is then passed on, since the filter only
    // watches and never consumes it.
    if (watched == m_w.List && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        FitTitleColumn();
    return QObject::eventFilter(watched, event);
}

void PhotoListController::connectWidgets() {
    PhotoListEditor *editor = &m_editor;
    connect(editor, &PhotoListEditor::SelectionRequested, this, &PhotoListController::showSelection);
    connect(editor, &PhotoListEditor::ButtonsChanged, this, &PhotoListController::showButtons);
    connect(editor, &PhotoListEditor::DetailsChanged, this, &PhotoListController::showDetails);
    // Stopping before starting restarts the delay, so a run of quick selection changes leads to
    // one preview paint after the last of them.
    connect(editor, &PhotoListEditor::PreviewRestartRequested, this, [this] {
        if (m_w.PreviewTimer) {
            m_w.PreviewTimer->stop();
            m_w.PreviewTimer->start();
        }
    });
    connect(editor, &PhotoListEditor::PreviewPaintRequested, this, [this] {
        if (m_w.Preview)
            m_w.Preview->repaint();
    });
    connect(editor, &PhotoListEditor::PhotoFileChanged, this, [this](int) {
        // The photo index is not used: the whole icon viewport is repainted, and nothing happens
        // while the detailed list is shown.
        if (LargeIconsShown())
            m_iconView->viewport()->repaint();
    });

    if (m_w.List) {
        connect(m_w.List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // Selection changes made by showSelection itself are not sent back to the editor,
            // which already holds that selection.
            if (!m_showingSelection)
                m_editor.SelectionChangedByView(viewSelection());
        });
        // The list's first column is hidden: a current item left there (by the icon view, by a
        // command or by a load) would make the arrow keys jump back to the first photo.
        connect(m_w.List->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &PhotoListController::keepCurrentInShownColumn);
    }
    if (m_w.Add)
        connect(m_w.Add, &QAbstractButton::clicked, editor, &PhotoListEditor::SpeedButtonAddFilesClick);
    if (m_w.Delete)
        connect(m_w.Delete, &QAbstractButton::clicked, editor, &PhotoListEditor::SpeedButtonFileDeleteClick);
    if (m_w.Up)
        connect(m_w.Up, &QAbstractButton::clicked, editor, [editor] { editor->MovePhoto(true); });
    if (m_w.Down)
        connect(m_w.Down, &QAbstractButton::clicked, editor, [editor] { editor->MovePhoto(false); });
    // The view follows the button that is down, however it got down (a click, the keyboard, an
    // accessibility action or the program itself), so the list shown and the view saved agree.
    for (QAbstractButton *viewButton : {m_w.DetailedView, m_w.LargeIcons}) {
        if (viewButton)
            connect(viewButton, &QAbstractButton::toggled, this, [this, viewButton](bool down) {
                if (down)
                    SpeedButton35Click(viewButton->property("Tag").toInt());
            });
    }
    if (m_w.Rotate)
        connect(m_w.Rotate, &QAbstractButton::clicked, this, &PhotoListController::SpeedButtonObrotClick);
    if (m_w.RotateMenu) {
        // Separators carry no operation and are skipped; every other action calls RotateSelected
        // with its own "Tag".
        for (QAction *action : m_w.RotateMenu->actions()) {
            if (action->isSeparator())
                continue;
            connect(action, &QAction::triggered, editor,
                    [editor, action] { editor->RotateSelected(action->property("Tag").toInt()); });
        }
    }
    if (m_w.PreviewTimer)
        connect(m_w.PreviewTimer, &QTimer::timeout, this, &PhotoListController::Timer1Timer);
    if (m_w.Preview)
        m_w.Preview->OnPaint = [this](QPainter &painter, const QRect &client) {
            PaintBoxGlowneZdjeciePaint(painter, client);
        };

    // Only the user's edits reach the album; the panel's own fills are ignored.
    if (m_w.Title)
        connect(m_w.Title, &QLineEdit::textEdited, this, &PhotoListController::userEditedDetails);
    if (m_w.Description)
        connect(m_w.Description, &QPlainTextEdit::textChanged, this, &PhotoListController::userEditedDetails);
    if (m_w.TitlePage)
        connect(m_w.TitlePage, &QAbstractButton::clicked, this, &PhotoListController::userEditedDetails);
}

void PhotoListController::connectThumbnails() {
    // An album just opened (or photos just added) gets its thumbnails made on worker threads, so
    // that the icon view never waits for them.
    album::AlbumModel *model = &m_editor.Model();
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        // Pending work for the previous album is cancelled before rows 0 to count-1 of the new one
        // are queued; an empty album gives last -1 and queues nothing.
        m_cache->CancelBackgroundThumbnails();
        queueThumbnails(0, model->PhotoCount() - 1);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { queueThumbnails(first, last); });
    // update rather than repaint, so several thumbnails finishing close together merge into one
    // paint of the viewport.
    connect(m_cache, &MiniaturyUnit::ThumbnailReady, this, [this](const QString &, const QString &) {
        if (LargeIconsShown())
            m_iconView->viewport()->update();
    });
}

void PhotoListController::queueThumbnails(int first, int last) {
    const album::AlbumModel &model = m_editor.Model();
    QStringList paths;
    // first is clamped to 0 and last to the photo count, so a range from a model signal never
    // indexes past the album; first 0 with last -1 queues nothing.
    for (int row = std::max(first, 0); row <= last && row < model.PhotoCount(); ++row)
        paths << model.Photo(row).Path();
    if (!paths.isEmpty())
        m_cache->MakeThumbnailsInBackground(paths);
}

QList<int> PhotoListController::viewSelection() const {
    QList<int> rows;
    // A row can appear once per range it falls in; the editor's normalization sorts the rows and
    // removes duplicates.
    const QItemSelection selection = m_w.List->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    return rows;
}

void PhotoListController::showSelection(const PhotoSelection &selection) {
    if (!m_w.List)
        return;
    // The flag holds for the whole update, so the selectionChanged raised by select is not
    // reported back.
    m_showingSelection = true;
    QAbstractItemModel *model = m_w.List->model();
    QItemSelectionModel *selectionModel = m_w.List->selectionModel();
    // Each row is selected across every column from 0 to the last; lastColumn is 0 for a model
    // with no columns.
    const int lastColumn = std::max(0, model->columnCount() - 1);
    QItemSelection items;
    for (int row : selection.Rows)
        items.select(model->index(row, 0), model->index(row, lastColumn));
    selectionModel->select(items, QItemSelectionModel::ClearAndSelect);
    // A focus outside the rows, such as -1 for an emptied album, moves neither the current item
    // nor the scroll position.
    if (selection.Focus >= 0 && selection.Focus < model->rowCount()) {
        // shownCurrentColumn(0) gives the icon view's column or the detailed list's first visible
        // one.
        const QModelIndex focus = model->index(selection.Focus, shownCurrentColumn(0));
        selectionModel->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        // Scrolling and focus go to whichever view is on top of the stack.
        QAbstractItemView *view = LargeIconsShown() ? static_cast<QAbstractItemView *>(m_iconView) : m_w.List;
        view->scrollTo(focus);
        view->setFocus();
    }
    m_showingSelection = false;
}

void PhotoListController::showButtons(const ButtonStates &b) {
    if (m_w.Delete)
        m_w.Delete->setEnabled(b.Delete);
    if (m_w.Up)
        m_w.Up->setEnabled(b.Up);
    if (m_w.Down)
        m_w.Down->setEnabled(b.Down);
    if (m_w.Rotate)
        m_w.Rotate->setEnabled(b.Rotate);
}

void PhotoListController::showDetails(const PhotoDetails &d) {
    // While set, change signals raised by filling the fields reach userEditedDetails and are
    // dropped there.
    m_fillingDetails = true;
    if (m_w.FileName)
        m_w.FileName->setText(d.Path);
    // Text is only replaced when it differs, so a field that already shows that text keeps its
    // cursor position.
    if (m_w.Title && m_w.Title->text() != d.Title)
        m_w.Title->setText(d.Title);
    if (m_w.Description && m_w.Description->toPlainText() != d.Description)
        m_w.Description->setPlainText(d.Description);
    if (m_w.TitlePage)
        m_w.TitlePage->setChecked(d.TitlePage);
    // The group box, label, file name, title and checkbox are enabled or disabled; the description
    // editor is left enabled and made read-only instead, as the title also is.
    for (QWidget *w : {static_cast<QWidget *>(m_w.DetailsBox), static_cast<QWidget *>(m_w.DescriptionLabel),
                       static_cast<QWidget *>(m_w.FileName), static_cast<QWidget *>(m_w.Title),
                       static_cast<QWidget *>(m_w.TitlePage)})
        if (w)
            w->setEnabled(d.Enabled);
    if (m_w.Title)
        m_w.Title->setReadOnly(!d.Enabled);
    if (m_w.Description)
        m_w.Description->setReadOnly(!d.Enabled);
    m_fillingDetails = false;
}

void PhotoListController::userEditedDetails() {
    // Signals raised while showDetails fills the panel are ignored here; the editor separately
    // ignores edits while its own m_updatingDetails is set.
    if (m_fillingDetails)
        return;
    // All three fields are sent on every edit; a missing widget sends an empty text or false.
    m_editor.EditDetails(m_w.Title ? m_w.Title->text() : QString(),
                         m_w.Description ? m_w.Description->toPlainText() : QString(),
                         m_w.TitlePage && m_w.TitlePage->isChecked());
}

void PhotoListController::SpeedButton35Click(int tag) {
    if (!m_w.ListStack || !m_iconView)
        return;
    // Focus is noted on the outgoing page so that the new page takes it only if the old one had
    // it.
    QWidget *focused = m_w.ListStack->currentWidget();
    const bool hadFocus = focused && focused->hasFocus();
    if (tag == 1) {
        m_w.ListStack->setCurrentWidget(m_w.List);
    } else if (tag == 2) {
        m_iconView->setGridSize(LargeIconSpacing);
        m_w.ListStack->setCurrentWidget(m_iconView);
    } else {
        // Any tag other than 1 or 2 changes nothing.
        return;
    }
    // The current index is moved to a column the newly shown view can use.
    keepCurrentInShownColumn();
    if (hadFocus)
        m_w.ListStack->currentWidget()->setFocus();
}

int PhotoListController::shownCurrentColumn(int column) const {
    if (!m_w.List)
        return column;
    // While the icon view shows, its model column is the answer whatever column is asked.
    if (LargeIconsShown())
        return m_iconView->modelColumn();
    if (column >= 0 && column < m_w.List->columnCount() && !m_w.List->isColumnHidden(column))
        return column;
    const QHeaderView *header = m_w.List->header();
    // Columns are tried in visual order, so a moved header section counts where it is shown; if
    // every column is hidden, the asked column is returned.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return column;
}

void PhotoListController::keepCurrentInShownColumn() {
    if (!m_w.List)
        return;
    QItemSelectionModel *selectionModel = m_w.List->selectionModel();
    const QModelIndex current = selectionModel->currentIndex();
    if (!current.isValid())
        return;
    const int column = shownCurrentColumn(current.column());
    // NoUpdate moves the current item without touching the selection; a column already right
    // causes no call, which ends the re-entry through currentChanged.
    if (column != current.column())
        selectionModel->setCurrentIndex(current.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
}

bool PhotoListController::LargeIconsShown() const {
    return m_iconView && m_w.ListStack && m_w.ListStack->currentWidget() == m_iconView;
}

void PhotoListController::FitTitleColumn() {
    if (!m_w.List)
        return;
    // Sub-text column SubTitle sits ColumnOffset columns further right in the list.
    const int titleColumn = m_w.ColumnOffset + album::SubTitle;
    int others = 0;
    for (int c = 0; c < m_w.List->columnCount(); ++c)
        if (c != titleColumn && !m_w.List->isColumnHidden(c))
            others += m_w.List->columnWidth(c);
    // Hidden columns do not count toward the width of the others.
    m_w.List->setColumnWidth(titleColumn, TitleColumnWidth(m_w.List->width(), others));
}

void PhotoListController::Timer1Timer() {
    if (m_w.PreviewTimer)
        m_w.PreviewTimer->stop();
    // The counter rises on every expired delay, even without a preview widget.
    ++m_previewUpdates;
    if (m_w.Preview)
        m_w.Preview->repaint();
}

void PhotoListController::PaintBoxGlowneZdjeciePaint(QPainter &painter, const QRect &client) {
    // During application shutdown the box is left unpainted.
    if (QCoreApplication::closingDown())
        return;
    try {
        const QString selected = m_editor.SelectedPhotoPath();
        // The preview uses GetThumbnail rather than the NoWait lookup of the icon view; with no
        // selection an empty path is passed and PaintPreview draws no photo.
        const QString thumbnail = selected.isEmpty() ? QString() : m_cache->GetThumbnail(selected);
        PaintPreview(painter, client, selected, thumbnail);
    } catch (...) {
        // A preview that cannot be drawn stays as it is.
    }
}

void PhotoListController::SpeedButtonObrotClick() {
    if (!m_w.RotateMenu || !m_w.Rotate)
        return;
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    m_w.RotateMenu->popup(m_w.Rotate->mapToGlobal(m_w.Rotate->rect().bottomLeft()));
}

} // namespace photolist
