/*
 * Binds an AlbumController and its AlbumModel to a set of main-window widgets, every one of which
 * may be null; each connection and update is skipped for a missing widget. Captions follow the
 * controller's CaptionsChanged. The three text controls are synced both ways, with m_syncing
 * keeping model-to-widget copies from coming back as edits. The QTreeWidget photo list mirrors the
 * model by replaying its reset, insert, remove and dataChanged signals row by row. The constructor
 * ends by filling the list and pushing the current texts and captions, so the widgets are right
 * before any signal arrives.
 */
#include "workspace/album/AlbumWindowBinding.h"

#include "platform/LineBreaks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

namespace album {

AlbumWindowBinding::AlbumWindowBinding(AlbumController &controller, const Widgets &widgets, QObject *parent)
    : QObject(parent), m_controller(controller), m_model(controller.Model()), m_w(widgets) {
    connect(&m_controller, &AlbumController::CaptionsChanged, this, &AlbumWindowBinding::showCaptions);
    connect(&m_controller, &AlbumController::SelectPhotoRequested, this, &AlbumWindowBinding::selectPhoto);
    connect(&m_model, &AlbumModel::AlbumTextsChanged, this, &AlbumWindowBinding::textsToWidgets);

    if (m_w.NameLine) {
        // With external links off, a click on a link in the name line does not go to the system;
        // its href reaches the controller through linkActivated.
        m_w.NameLine->setTextFormat(Qt::RichText);
        m_w.NameLine->setOpenExternalLinks(false);
        m_w.NameLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(m_w.NameLine, &QLabel::linkActivated, &m_controller,
                &AlbumController::HTMLabelLogoAnchorClick);
    }
    // An edit of a hidden text control is an edit of the album.
    if (m_w.AlbumName)
        connect(m_w.AlbumName, &QLineEdit::textChanged, this, [this](const QString &t) {
            // m_syncing is true only while textsToWidgets writes into the controls, so only real
            // edits reach the model.
            if (!m_syncing)
                m_model.SetAlbumName(t);
        });
    if (m_w.CommonTitle)
        connect(m_w.CommonTitle, &QLineEdit::textChanged, this, [this](const QString &t) {
            if (!m_syncing)
                m_model.SetCommonTitle(t);
        });
    if (m_w.Description)
        connect(m_w.Description, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_syncing)
                m_model.SetDescription(platform::WidgetTextToCrLf(m_w.Description->toPlainText()));
        });

    if (m_w.PhotoList) {
        // These connections exist only with a list present, because every handler dereferences
        // PhotoList.
        connect(&m_model, &QAbstractItemModel::modelReset, this, &AlbumWindowBinding::resetList);
        connect(&m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    for (int row = first; row <= last; ++row) {
                        // Items are inserted at the model's row numbers, which keeps tree index
                        // and model row equal for fillItem and selectPhoto.
                        m_w.PhotoList->insertTopLevelItem(row, new QTreeWidgetItem);
                        fillItem(row);
                    }
                });
        connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    // Going from last to first keeps the lower indexes valid while items are taken
                    // out; takeTopLevelItem hands the item over, hence the delete.
                    for (int row = last; row >= first; --row)
                        delete m_w.PhotoList->takeTopLevelItem(row);
                });
        connect(&m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    // Columns in the notice are ignored and each row in the range is refilled
                    // whole, e.g. a renumbering that changes only the ordinal column still
                    // rewrites every column of every row.
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                        fillItem(row);
                });
        resetList();
    }
    // Initial push of the model's texts and the controller's current captions; later changes
    // arrive through the signals connected above.
    textsToWidgets();
    showCaptions(m_controller.Captions());
}

void AlbumWindowBinding::showCaptions(const AlbumCaptions &c) {
    if (m_w.Window)
        m_w.Window->setWindowTitle(c.WindowTitle);
    if (m_w.NameLine)
        m_w.NameLine->setText(c.NameLineHtml);
    if (m_w.Pager && m_w.PhotoPage) {
        // indexOf gives -1 when the page is not in this tab widget, and then no tab text is set.
        const int page = m_w.Pager->indexOf(m_w.PhotoPage);
        if (page >= 0)
            m_w.Pager->setTabText(page, c.PhotoPageCaption);
    }
}

void AlbumWindowBinding::textsToWidgets() {
    // The flag stays set across all three writes, because textChanged is handled synchronously
    // inside each setText.
    m_syncing = true;
    // A control is written only when its text differs, so a control that already matches is left
    // untouched.
    if (m_w.AlbumName && m_w.AlbumName->text() != m_model.AlbumName())
        m_w.AlbumName->setText(m_model.AlbumName());
    if (m_w.CommonTitle && m_w.CommonTitle->text() != m_model.CommonTitle())
        m_w.CommonTitle->setText(m_model.CommonTitle());
    // The description is compared in CR LF form, so a widget text that differs only in line-break
    // form is not rewritten.
    if (m_w.Description && platform::WidgetTextToCrLf(m_w.Description->toPlainText()) != m_model.Description())
        m_w.Description->setPlainText(platform::CrLfToWidgetText(m_model.Description()));
    m_syncing = false;
}

void AlbumWindowBinding::resetList() {
    // Clearing deletes the old items; one new item per model row is then filled in row order.
    m_w.PhotoList->clear();
    for (int row = 0; row < m_model.PhotoCount(); ++row) {
        m_w.PhotoList->addTopLevelItem(new QTreeWidgetItem);
        fillItem(row);
    }
}

void AlbumWindowBinding::fillItem(int row) {
    QTreeWidgetItem *item = m_w.PhotoList->topLevelItem(row);
    // A row with no item, or beyond the model's photos, is skipped rather than failing.
    if (!item || row >= m_model.PhotoCount())
        return;
    const PhotoEntry &e = m_model.Photo(row);
    // Sub-text c lands in column c plus the offset, e.g. with the default offset of 1, sub-text 0
    // goes to column 1 and column 0 stays empty.
    for (int c = 0; c < SubTextCount; ++c)
        item->setText(c + m_w.PhotoListColumnOffset, e.SubItems[static_cast<size_t>(c)]);
    // The large-icon view shows the empty caption column and draws each photo itself: a screen
    // reader names its cells by the photo's title, or by its file name when it has none.
    if (m_w.PhotoListColumnOffset > 0) {
        const QString title = e.SubItems[SubTitle];
        item->setData(0, Qt::AccessibleTextRole, title.isEmpty() ? e.SubItems[SubFileName] : title);
    }
}

void AlbumWindowBinding::selectPhoto(int row) {
    if (!m_w.PhotoList)
        return;
    // A row without an item does nothing, so a stale request is harmless.
    QTreeWidgetItem *item = m_w.PhotoList->topLevelItem(row);
    if (!item)
        return;
    // Clearing first makes the requested photo the only selected one; it is then made current,
    // selected, scrolled into view and given focus, in that order.
    m_w.PhotoList->clearSelection();
    m_w.PhotoList->setCurrentItem(item);
    item->setSelected(true);
    m_w.PhotoList->scrollToItem(item);
    m_w.PhotoList->setFocus();
}

} // namespace album
