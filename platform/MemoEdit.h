#pragma once
// The multi-line text field of every form (a memo). Tab and Shift+Tab move the focus on, as they
// do from every other field, also with Ctrl held; a tab character never enters the text from the
// keyboard, and pasted or dropped text follows the same rules as typed text (TypedText).
#include <QPlainTextEdit>

namespace platform {

class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace platform
