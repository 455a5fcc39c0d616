#include "photos/FormImageTools.h"

TFormImageTools::TFormImageTools(QWidget *parent) : QDialog(parent) { setObjectName("FormImageTools"); }
