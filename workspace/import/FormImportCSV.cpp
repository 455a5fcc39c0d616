#include "workspace/import/FormImportCSV.h"

TFormImportCSV::TFormImportCSV(QWidget *parent) : QDialog(parent) { setObjectName("FormImportCSV"); }
