#include "photos/scan/FormSkanuj.h"

TFormSkanuj::TFormSkanuj(QWidget *parent) : QDialog(parent) { setObjectName("FormSkanuj"); }
