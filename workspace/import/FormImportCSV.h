#pragma once
#include <QDialog>

// Created at start with the other forms and reused; filled in by its own feature.
class TFormImportCSV : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportCSV(QWidget *parent = nullptr);
};
