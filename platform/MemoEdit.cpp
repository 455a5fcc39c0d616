#include "platform/MemoEdit.h"

#include <QKeyEvent>

namespace platform {

MemoEdit::MemoEdit(QWidget *parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
}

void MemoEdit::keyPressEvent(QKeyEvent *event) {
    // Plain Tab and Shift+Tab never get here (tabChangesFocus); with Ctrl or Alt they would type.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                     event->text().contains(QLatin1Char('\t'));
    if (!tab) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    focusNextPrevChild(!backwards);
    event->accept();
}

} // namespace platform
