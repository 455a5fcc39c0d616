#pragma once
// The one-line text field of the forms whose text goes into the album (titles, names): whatever
// reaches it - typed, pasted, dropped or middle-clicked - follows the typing rules (TypedText,
// line breaks as a space), so a tab or a control character never gets into the text.
#include <QLineEdit>

namespace platform {

class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);
};

} // namespace platform
