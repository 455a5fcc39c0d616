#pragma once
#include <QDialog>

// Created at start with the other forms and reused; filled in by its own feature.
class TFormDrukuj : public QDialog {
    Q_OBJECT
public:
    explicit TFormDrukuj(QWidget *parent = nullptr);
};
