#pragma once
// Connects the photo list page's widgets to the PhotoListEditor: the buttons, the rotate menu,
// the detailed list and the large-icon view (which it adds to the list's stack), the details
// panel, the preview with its 100 ms delay, and the background thumbnails of an opened album.
// The widgets only show and forward; every decision is the editor's.
#include "workspace/photolist/PhotoIconView.h"
#include "workspace/photolist/PhotoListEditor.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class MiniaturyUnit;
namespace platform {
class PaintBox;
}

namespace photolist {

class PhotoListController : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTreeWidget *List = nullptr;    // ListViewImages: column c + ColumnOffset holds sub-text c
        int ColumnOffset = 1;
        QStackedWidget *ListStack = nullptr; // holds List; the icon view is added to it
        QAbstractButton *Add = nullptr;      // SpeedButtonIMGAdd
        QAbstractButton *Delete = nullptr;   // SpeedButtonIMGDelete
        QAbstractButton *Up = nullptr;       // SpeedButtonIMGup
        QAbstractButton *Down = nullptr;     // SpeedButtonIMGDown
        QAbstractButton *DetailedView = nullptr; // SpeedButton35, property "Tag" 1
        QAbstractButton *LargeIcons = nullptr;   // SpeedButton39, property "Tag" 2
        QAbstractButton *Rotate = nullptr;       // SpeedButtonObrot
        QMenu *RotateMenu = nullptr;             // PopupMenu1; each action's "Tag" is the operation
        QTimer *PreviewTimer = nullptr;          // Timer1
        platform::PaintBox *Preview = nullptr;   // PaintBoxGlowneZdjecie
        QGroupBox *DetailsBox = nullptr;         // AdvGroupBox1
        QLabel *DescriptionLabel = nullptr;      // Label1
        QLineEdit *FileName = nullptr;           // AdvEditIMGFileName
        QLineEdit *Title = nullptr;              // AdvEditTutul
        QPlainTextEdit *Description = nullptr;   // MemoOpis
        QCheckBox *TitlePage = nullptr;          // AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej
    };

    // cache: the thumbnail cache to use (the program's when null).
    PhotoListController(PhotoListEditor &editor, const Widgets &widgets, MiniaturyUnit *cache = nullptr,
                        QObject *parent = nullptr);

    PhotoListEditor &Editor() { return m_editor; }
    PhotoIconView *IconView() const { return m_iconView; }

    // View buttons: Tag 1 the detailed list, Tag 2 the large icons.
    void SpeedButton35Click(int tag);
    bool LargeIconsShown() const;
    // The title column takes the list's free width (run on every resize of the window).
    void FitTitleColumn();
    // The preview delay has passed: paint the preview now.
    void Timer1Timer();
    // Paints the preview of the selected photo.
    void PaintBoxGlowneZdjeciePaint(QPainter &painter, const QRect &client);
    // Opens the rotate and flip menu under its button.
    void SpeedButtonObrotClick();

    // How often the delay ran out (tests count the preview updates by it).
    int PreviewUpdates() const { return m_previewUpdates; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectWidgets();
    void connectThumbnails();
    QList<int> viewSelection() const;
    void showSelection(const PhotoSelection &selection);
    // The column the current item belongs in for the view shown: the icon view's own, or for the
    // detailed list `column` unless hidden, else its first visible column.
    int shownCurrentColumn(int column) const;
    void keepCurrentInShownColumn();
    void showButtons(const ButtonStates &buttons);
    void showDetails(const PhotoDetails &details);
    void userEditedDetails();
    void queueThumbnails(int first, int last);

    PhotoListEditor &m_editor;
    Widgets m_w;
    MiniaturyUnit *m_cache;
    QPointer<PhotoIconView> m_iconView; // lives in the list's stack
    bool m_showingSelection = false;
    bool m_fillingDetails = false;
    int m_previewUpdates = 0;
};

} // namespace photolist
