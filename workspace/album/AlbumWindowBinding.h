#pragma once
// Shows the album in the main window's widgets: the captions, the album's three hidden text
// controls (kept in step both ways) and the photo list, whose items mirror the model's rows.
#include "workspace/album/AlbumController.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace album {

class AlbumWindowBinding : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QWidget *Window = nullptr;      // gets the window caption
        QLabel *NameLine = nullptr;     // the album-name line; its "zmien" link opens the properties
        QTabWidget *Pager = nullptr;    // holds the photo page
        QWidget *PhotoPage = nullptr;   // its tab shows the photo page caption
        QLineEdit *AlbumName = nullptr; // the three hidden text controls
        QPlainTextEdit *Description = nullptr;
        QLineEdit *CommonTitle = nullptr;
        QTreeWidget *PhotoList = nullptr;
        int PhotoListColumnOffset = 1; // column of sub-text 0
    };

    AlbumWindowBinding(AlbumController &controller, const Widgets &widgets, QObject *parent = nullptr);

private:
    void showCaptions(const AlbumCaptions &c);
    void textsToWidgets();
    void resetList();
    void fillItem(int row);
    void selectPhoto(int row);

    AlbumController &m_controller;
    AlbumModel &m_model;
    Widgets m_w;
    bool m_syncing = false;
};

} // namespace album
