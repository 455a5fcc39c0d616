#include "archive/BazaDM.h"

TBazaDM::TBazaDM(QObject *parent) : QObject(parent) { setObjectName("BazaDM"); }
