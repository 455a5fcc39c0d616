/*
 * Makes Tab move the focus out of the memo, and passes pasted or dropped text through TypedText
 * with LF breaks before the base class inserts it.
 */
#include "platform/MemoEdit.h"

#include "platform/TypedText.h"

#include <QKeyEvent>
#include <QMimeData>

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
    // Shift+Tab may arrive as Key_Backtab or as Tab with the Shift modifier; either one moves the
    // focus backwards.
    const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    focusNextPrevChild(!backwards);
    event->accept();
}

void MemoEdit::insertFromMimeData(const QMimeData *source) {
    // Data without text, an image for example, is ignored and not inserted at all.
    if (!source || !source->hasText())
        return;
    QMimeData typed;
    typed.setText(TypedText(source->text(), u"\n"));
    QPlainTextEdit::insertFromMimeData(&typed);
}

} // namespace platform
