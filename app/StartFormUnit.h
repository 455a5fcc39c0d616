#pragma once
// The main window: the album tree on the left, the album's name line and the photo list page on
// the right, the main menu. The album features plug into it: their widgets are public members
// that the features' code reaches by name, and the steps of activation and close that belong to
// them are the hooks in Hooks.
#include "app/MainWindowFlow.h"
#include "workspace/config/ConfigFile.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWindow;
class TFormOProgramie;
namespace platform {
class PaintBox;
}

class TFormMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainForm(QWidget *parent = nullptr);
    ~TFormMainForm() override;

    // The data role of TreeViewAlbumy's roots that holds their state index (1 projects,
    // 2 PDF albums, 3 HTML albums).
    static constexpr int StateIndexRole = Qt::UserRole + 100;

    // ---- Where the album features plug in (each hook is optional) ----
    struct AlbumHooks {
        // The question whether to save unsaved changes: true when the caller may go on
        // (no changes, Yes and the save cleared Modified, or No); false on Cancel.
        std::function<bool()> ConfirmSaveChanges;
        // Loads a project file into the window in full mode; true on success (it reports its
        // own errors). At the first activation a failure starts a new album.
        std::function<bool(const QString &path)> LoadProject;
        // An empty new album (which opens the album properties).
        std::function<void()> ResetToNewAlbum;
        // The window caption, the album-name line and the photo page caption.
        std::function<void()> RefreshCaptions;
        // Finds the tree's roots and rebuilds the projects and PDF albums branches.
        std::function<void()> RefreshAlbumTree;
        // Sets the captions of the program's windows from the language table.
        std::function<void()> ApplyLanguage;
        // Fits the title column of the photo list to the window's width.
        std::function<void()> FitTitleColumn;
        // The automatic update check of every activation.
        std::function<void()> AutomaticUpdateCheck;
    } Hooks;

    // ---- The window's state shared by the album features ----
    bool FirstActivation() const { return m_flow.FirstActivation(); }
    bool Modified = false;        // the album has unsaved changes
    bool UpdatingDetails = false; // the details panel is being filled
    bool MovingPhoto = false;     // a photo is being moved up or down
    // Read from and written to config.ini: the photo list view flag (Settings.WidokStyleLista),
    // the photo style (Settings.Style) and the export options (Settings.Export). The settings and
    // export dialogs show and change them here.
    WorkspaceSettings Settings;
    int PathColumn = 5; // sub-text of a photo entry holding the photo's full path
    int GuidColumn = 8; // sub-text holding the photo's ID
    QTreeWidgetItem *ProjectsRoot = nullptr;
    QTreeWidgetItem *PdfAlbumsRoot = nullptr;
    QTreeWidgetItem *HtmlAlbumsRoot = nullptr;
    QStringList ScratchList;
    QString ThumbnailFolder;
    QString SelectedPhotoPath;
    QString OldConfigFile; // config.ini as the version-1.0 import opens it
    // The about box (main() gives the one it created; otherwise one is made on first use).
    TFormOProgramie *FormOProgramie = nullptr;

    // ---- Menus ----
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Plik1 = nullptr;
    QAction *Nowy1 = nullptr;
    QAction *Otwrz1 = nullptr;
    QAction *Zapisz1 = nullptr;
    QAction *Zapiszjako1 = nullptr; // hidden
    QAction *WaciwocialbumuPDF1 = nullptr;
    QAction *ImportujopisyzdjzplikuCSV1 = nullptr;
    QAction *ImportujprojektyialbumyzprogramuVellumo1 = nullptr;
    QAction *Koniec1 = nullptr;
    QMenu *Ustawienia2 = nullptr;
    QAction *Ustawieniaprogramu1 = nullptr;
    QMenu *Pomoc1 = nullptr;
    QAction *Pomocdoprogramu1 = nullptr;
    QAction *Przykadowyalbum1 = nullptr;
    QAction *Sprawdczyjestnowawersja1 = nullptr;
    QAction *Oprogramie1 = nullptr;

    // ---- Left: the album tree ----
    QSplitter *AdvSplitter1 = nullptr;
    QFrame *AdvPanelLewyPanel = nullptr;
    QTreeWidget *TreeViewAlbumy = nullptr; // roots: projects (state 1), PDF albums (state 2)
    QMenu *PopupMenuAlbumy = nullptr;      // opened by the tree's right click
    QAction *NowyProjekt = nullptr;
    QAction *Otwrzprojekt1 = nullptr;
    QAction *N12 = nullptr;
    QAction *Waciwoci1 = nullptr; // hidden
    QAction *PokazAlbum = nullptr;
    QAction *Wylijalbummailem1 = nullptr;
    QAction *UsunAlbum = nullptr;

    // ---- Right, top: the album-name line and the album's three hidden texts ----
    QFrame *AdvPanelAlbumInfo = nullptr;
    QLabel *HTMLabel1 = nullptr;              // rich text with the "zmien" link
    QLineEdit *AdvEditNazwaAlbumu = nullptr;  // hidden: the album name
    QPlainTextEdit *MemoOpisAlbumu = nullptr; // hidden: the album description
    QLineEdit *EditWspolnyTytul = nullptr;    // hidden: the common title
    QFrame *AdvPanel6 = nullptr;              // hidden: the language flags
    QLabel *Image2 = nullptr;                 // property "Tag" 1 ("PL")
    QLabel *Image3 = nullptr;                 // property "Tag" 2 ("EN")

    // ---- Right: the pager with the photo list page ----
    QTabWidget *AdvOfficePager1 = nullptr;
    QWidget *AdvOfficePagerImagesToPDF = nullptr;
    QToolButton *SpeedButtonIMGAdd = nullptr;
    QToolButton *SpeedButtonIMGDelete = nullptr;
    QToolButton *SpeedButtonIMGup = nullptr;
    QToolButton *SpeedButtonIMGDown = nullptr;
    QToolButton *SpeedButton35 = nullptr;          // detailed list, "Tag" 1, down at start
    QToolButton *SpeedButton39 = nullptr;          // large icons, "Tag" 2
    QToolButton *SpeedButtonObrot = nullptr;       // opens PopupMenu1
    QToolButton *SpeedButton1 = nullptr;           // "Skaner"
    QPushButton *AdvGlowButtonPDFWstaw = nullptr;  // creates the PDF album
    QPushButton *AdvGlowButtonAlbumHTML = nullptr; // hidden
    QMenu *PopupMenu1 = nullptr;                   // rotate and flip; each action's "Tag" is the operation
    QAction *wprawo1 = nullptr;
    QAction *wlewo1 = nullptr;
    QAction *N180stopni1 = nullptr;
    QAction *odwrpionowo1 = nullptr;
    QAction *odwrpoziomo1 = nullptr;
    // The photos. Column c + 1 holds sub-text c of a photo entry (column 0 is the empty caption,
    // width 0); columns 6 to 10 (sub-texts 5 to 9) are hidden. ListViewStack holds it as page 0
    // so that the large-icon view can be added as another page.
    QStackedWidget *ListViewStack = nullptr;
    QTreeWidget *ListViewImages = nullptr;
    QTimer *Timer1 = nullptr; // the preview delay, 100 ms, single shot, stopped
    QFrame *PanelPodglad = nullptr;
    platform::PaintBox *PaintBoxGlowneZdjecie = nullptr;
    QGroupBox *AdvGroupBox1 = nullptr;       // the details panel
    QLabel *Label1 = nullptr;                // "Opis"
    QLineEdit *AdvEditIMGFileName = nullptr; // read-only
    QLineEdit *AdvEditTutul = nullptr;
    QPlainTextEdit *MemoOpis = nullptr;
    QCheckBox *AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej = nullptr;
    QLineEdit *AdvEditWidth = nullptr;  // hidden
    QLineEdit *AdvEditHeight = nullptr; // hidden

public slots:
    // Runs the activation steps (the first-activation work once).
    void FormActivate();
    void Koniec1Click();
    void Pomocdoprogramu1Click();
    void Przykadowyalbum1Click();
    void Oprogramie1Click();

public:
    MainWindowFlow &Flow() { return m_flow; }
    // config.ini written at close (also used by tests). A keyring that refuses the mail password
    // is told to the user, once per run.
    bool WriteConfig();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildLeftPanel();
    QWidget *buildRightSide();
    QWidget *buildPhotoPage();
    void bindFlow();
    void initFolders();
    void defaultRefreshCaptions();
    void pressLargeIcons();
    QString programFolder() const;

    MainWindowFlow m_flow;
    bool m_everActivated = false;
    bool m_otherWindowActive = false;
    bool m_splitterPlaced = false;
    bool m_toldKeyringRefused = false; // the keyring's refusal of the mail password is told once
};
