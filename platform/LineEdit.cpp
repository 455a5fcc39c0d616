#include "platform/LineEdit.h"

#include "platform/TypedText.h"

#include <QValidator>

namespace platform {

namespace {

// Rewrites the edit's text to typed text after every change; the cursor keeps its place in it.
class TypedTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        const QString typed = TypedText(input, u" ");
        if (typed != input) {
            pos = int(TypedText(input.left(pos), u" ").size());
            input = typed;
        }
        return Acceptable;
    }
};

} // namespace

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent) {
    setValidator(new TypedTextValidator(this));
}

} // namespace platform
