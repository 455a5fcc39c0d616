/*
 * Pairs a control with a caption QLabel through the buddy link and keeps the control's accessible
 * name equal to the caption. EditLabel finds the label again by scanning every QLabel in the
 * control's window, so SetEditLabel reaches only a label in that window.
 */
#include "platform/EditLabel.h"

#include <QLabel>

namespace platform {

QLabel *MakeEditLabel(QWidget *control, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setBuddy(control);
    // An unnamed control leaves its label unnamed, rather than naming it just "Label".
    if (!control->objectName().isEmpty())
        label->setObjectName(control->objectName() + QStringLiteral("Label"));
    control->setAccessibleName(text);
    return label;
}

QLabel *EditLabel(const QWidget *control) {
    const auto labels = control->window()->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->buddy() == control)
            return label;
    return nullptr;
}

void SetEditLabel(QWidget *control, const QString &text) {
    if (QLabel *label = EditLabel(control))
        label->setText(text);
    // Screen readers name the control by its label: the name follows the new caption.
    control->setAccessibleName(text);
}

} // namespace platform
