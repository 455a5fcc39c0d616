/*
 * Draws the large-icon cells and builds the icon view. For each row the delegate looks up the
 * album's photo, asks its thumbnail lookup for a path without waiting, turns the answer into a
 * ThumbnailState and hands everything to PaintPhotoCell. The view shows the detailed list's model
 * and adopts its selection model, so both views share one set of rows and one selection.
 */
#include "workspace/photolist/PhotoIconView.h"

#include "photos/ThumbnailCache.h"
#include "workspace/photolist/PhotoCellPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTreeWidget>

namespace photolist {

PhotoIconDelegate::PhotoIconDelegate(const album::AlbumModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model) {
    // The default lookup uses the program's thumbnail cache; the controller replaces it through
    // SetThumbnailLookup with its own cache's lookup.
    m_lookup = [](const QString &photoPath, bool *pending) {
        return ThumbnailCache().GetThumbnailNoWait(photoPath, pending);
    };
}

QSize PhotoIconDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return LargeIconSize;
}

void PhotoIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    const int row = index.row();
    // A row the album doesn't have draws nothing, so Photo(row) is never called out of range.
    if (row < 0 || row >= m_model.PhotoCount())
        return;
    try {
        const album::PhotoEntry &entry = m_model.Photo(row);
        bool pending = false;
        const QString thumbnail = m_lookup ? m_lookup(entry.Path(), &pending) : QString();
        // A non-empty path wins; an empty one counts as Pending only if the lookup set the flag,
        // else Unavailable.
        const ThumbnailState state = !thumbnail.isEmpty() ? ThumbnailState::Ready
                                     : pending            ? ThumbnailState::Pending
                                                          : ThumbnailState::Unavailable;
        // The cell is always the fixed large-icon size placed at the item's top-left, not
        // option.rect's own size.
        const QRect cell(option.rect.topLeft(), LargeIconSize);
        const QColor background = option.palette.color(QPalette::Base);
        const int textHeight = QFontMetrics(option.font).height();
        PaintPhotoCell(*painter, cell, entry, row, option.state.testFlag(QStyle::State_Selected), background,
                       textHeight, thumbnail, state);
    } catch (...) {
        // A cell that cannot be drawn stays empty; the list goes on.
    }
}

PhotoIconView::PhotoIconView(const album::AlbumModel &model, QTreeWidget *list, QWidget *parent)
    : QListView(parent), m_delegate(new PhotoIconDelegate(model, this)) {
    setObjectName(QStringLiteral("ListViewImagesIcons"));
    setAccessibleName(QString::fromUtf8("Lista zdjęć"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setGridSize(LargeIconSpacing);
    setSpacing(0);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(m_delegate);
    setPalette(list->palette());
    setFont(list->font());
    // The same items and the same selection as the detailed list: switching views keeps both.
    setModel(list->model());
    setModelColumn(0);
    // The view's own selection model is swapped for the list's; the old one is deleted later
    // unless it already is the list's, so only the shared model remains.
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(list->selectionModel());
    if (own && own != list->selectionModel())
        own->deleteLater();
}

} // namespace photolist
