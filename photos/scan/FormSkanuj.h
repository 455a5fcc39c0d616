#pragma once
#include <QDialog>

// Created at start with the other forms and reused; filled in by its own feature.
class TFormSkanuj : public QDialog {
    Q_OBJECT
public:
    explicit TFormSkanuj(QWidget *parent = nullptr);
};
