/*
 * Draws the tree's icons at run time with QPainter on 16×16 transparent pixmaps, one drawing
 * function per image index, and TreeIcon picks the function from the index. Each call paints a new
 * pixmap; nothing is cached between calls.
 */
#include "workspace/tree/TreeIcons.h"

#include "workspace/tree/AlbumTree.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tree {
namespace {

// Transparent fill so only the painted shapes show against the tree's background.
QPixmap canvas() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return p;
}

QPixmap root() {
    QPixmap p = canvas();
    QPainter g(&p);
    // Antialiasing smooths the slanted edges; the page and exclamation icons use straight lines
    // and are drawn without it.
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath t;
    t.moveTo(3, 5);
    t.lineTo(13, 5);
    t.lineTo(8, 11);
    t.closeSubpath();
    g.fillPath(t, Qt::black);
    return p;
}

QPixmap file() {
    QPixmap p = canvas();
    QPainter g(&p);
    QPainterPath page;
    page.moveTo(3, 1);
    page.lineTo(10, 1);
    page.lineTo(13, 4);
    page.lineTo(13, 15);
    page.lineTo(3, 15);
    page.closeSubpath();
    g.fillPath(page, Qt::white);
    g.setPen(QColor(80, 80, 80));
    g.drawPath(page);
    g.drawLine(10, 1, 10, 4);
    g.drawLine(10, 4, 13, 4);
    g.setPen(QColor(120, 120, 160));
    // Four text lines, at y = 6, 8, 10 and 12.
    for (int y = 6; y <= 13; y += 2)
        g.drawLine(5, y, 11, y);
    return p;
}

QPixmap broken() {
    QPixmap p = canvas();
    QPainter g(&p);
    // The bar covers rows 2 to 9 and the dot rows 12 to 14, leaving a gap at rows 10 and 11.
    g.fillRect(7, 2, 3, 8, QColor(220, 0, 0));
    g.fillRect(7, 12, 3, 3, QColor(220, 0, 0));
    return p;
}

QPixmap open() {
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath a;
    a.moveTo(2, 6);
    a.lineTo(8, 6);
    a.lineTo(8, 2);
    a.lineTo(14, 8);
    a.lineTo(8, 14);
    a.lineTo(8, 10);
    a.lineTo(2, 10);
    a.closeSubpath();
    g.fillPath(a, QColor(220, 0, 0));
    return p;
}

} // namespace

QIcon TreeIcon(int imageIndex) {
    switch (imageIndex) {
    case ImgRoot:
        return QIcon(root());
    case ImgFile:
        return QIcon(file());
    case ImgBroken:
        return QIcon(broken());
    case ImgOpen:
        return QIcon(open());
    default:
        // Unknown indices give a null QIcon, so the item shows no picture.
        return {};
    }
}

} // namespace tree
