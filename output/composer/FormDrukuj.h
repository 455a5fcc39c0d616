#pragma once
// TFormDrukuj: the form that carries the album page composer's state (MaxPhotoWidth,
// MaxPhotoHeight, TitlePagePhotoPaths) and operations. Created at start with the other forms and
// kept to the end; its own dialog is never shown.
#include "output/composer/PageComposer.h"

#include <QDialog>

class TFormDrukuj : public QDialog, public composer::AlbumPageComposer {
    Q_OBJECT
public:
    explicit TFormDrukuj(QWidget *parent = nullptr);
};
