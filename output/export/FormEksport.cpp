#include "output/export/FormEksport.h"

TFormEksport::TFormEksport(QWidget *parent) : QDialog(parent) { setObjectName("FormEksport"); }
