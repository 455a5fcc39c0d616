/*
 * Constructs the composer's host dialog; only its object name is set here.
 */
#include "output/composer/FormDrukuj.h"

TFormDrukuj::TFormDrukuj(QWidget *parent) : QDialog(parent) {
    setObjectName("FormDrukuj");
}
