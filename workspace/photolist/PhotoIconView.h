#pragma once
// The large-icon view of the photo list: a second view over the detailed list's items that shares
// its selection, each cell drawn by PaintPhotoCell from the photo's cached thumbnail. Thumbnails
// that are missing or stale are made on worker threads; their cells are drawn again when ready.
#include "workspace/album/AlbumModel.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class QTreeWidget;

namespace photolist {

class PhotoIconDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The thumbnail for a cell: its path when up to date, else "" with *pending telling whether a
    // worker is making it.
    using ThumbnailLookup = std::function<QString(const QString &photoPath, bool *pending)>;

    PhotoIconDelegate(const album::AlbumModel &model, QObject *parent = nullptr);
    void SetThumbnailLookup(ThumbnailLookup lookup) { m_lookup = std::move(lookup); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const album::AlbumModel &m_model;
    ThumbnailLookup m_lookup;
};

class PhotoIconView : public QListView {
    Q_OBJECT
public:
    // Shows list's items (row r is the album's photo r) with list's selection.
    PhotoIconView(const album::AlbumModel &model, QTreeWidget *list, QWidget *parent = nullptr);

    PhotoIconDelegate *Delegate() const { return m_delegate; }

private:
    PhotoIconDelegate *m_delegate;
};

} // namespace photolist
