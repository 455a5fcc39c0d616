/*
 * Sets up the dialog's name and title; a resize forgets the cached preview's path.
 */
#include "photos/FormImageTools.h"

TFormImageTools::TFormImageTools(QWidget *parent) : QDialog(parent) {
    setObjectName("FormImageTools");
    setWindowTitle(QString::fromUtf8("Zdjęcia - edycja"));
}

void TFormImageTools::resizeEvent(QResizeEvent *event) {
    // The next preview renders anew.
    PreviewPath.clear();
    QDialog::resizeEvent(event);
}
