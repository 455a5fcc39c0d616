#include "workspace/settings/FormUstawieniaProgramu.h"

TFormUstawieniaProgramu::TFormUstawieniaProgramu(QWidget *parent) : QDialog(parent) { setObjectName("FormUstawieniaProgramu"); }
