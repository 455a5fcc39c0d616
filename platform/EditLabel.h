#pragma once
// An edit's or combo box's label: a QLabel whose buddy is the control. Setting it also sets the
// control's accessible name, so screen readers and tests find the control by its caption.
#include <QString>

class QLabel;
class QWidget;

namespace platform {

// Makes a label for the control (a child of parent) and returns it.
QLabel *MakeEditLabel(QWidget *control, const QString &text, QWidget *parent);
// The label of the control, or nullptr.
QLabel *EditLabel(const QWidget *control);
void SetEditLabel(QWidget *control, const QString &text);

} // namespace platform
