#pragma once
// The detailed photo list draws its cells with grid lines, as a report list with grid lines does.
#include <QStyledItemDelegate>

namespace photolist {

class PhotoListGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Tall enough for the whole text (descenders and the hook of "ę" included) above the grid line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace photolist
