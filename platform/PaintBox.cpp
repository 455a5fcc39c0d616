/*
 * Hands each paint event to the owner's OnPaint callback when one is set.
 */
#include "platform/PaintBox.h"

#include <QPainter>

namespace platform {

void PaintBox::paintEvent(QPaintEvent *) {
    if (!OnPaint)
        return;
    QPainter p(this);
    OnPaint(p, rect());
}

} // namespace platform
