#include "output/mail/FormSendMail.h"

TFormSendMail::TFormSendMail(QWidget *parent) : QDialog(parent) { setObjectName("FormSendMail"); }
