/*
 * Paints each cell of the detailed photo list with the default item look and then a grid line
 * along its bottom and right edges, and makes each row tall enough for the text plus that line.
 */
#include "workspace/photolist/PhotoListGridDelegate.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace photolist {

namespace {
constexpr int kTextPadding = 2;
}

void PhotoListGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    const QRect r = option.rect;
    // The bottom and right edges are drawn for every cell, so neighbouring cells share one line
    // between them and together they form a full grid.
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize PhotoListGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A blank pixel above and below the text, and the grid line under the row.
    const int textHeight = QFontMetrics(opt.font).height();
    // With a font height of 16, the row is at least 16 + 2 * 2 + 1 = 21 pixels tall; a taller
    // default hint stays as it is.
    size.setHeight(std::max(size.height(), textHeight + 2 * kTextPadding + 1));
    return size;
}

} // namespace photolist
