/*
 * Builds the main window: menus, the album tree panel, the album info strip and the photo page
 * with its buttons, list, preview and details group. Each object gets an object name, which later
 * lookups by name depend on. Activation and closing go through MainWindowFlow. bindFlow copies the
 * current Hooks into the flow's steps before each use, while event and showEvent decide when an
 * activation counts and closeEvent lets the flow accept or refuse. WriteConfig stores the view
 * button state in the settings before writing them and reports write and keyring problems.
 */
#include "app/StartFormUnit.h"

#include "app/about/FormOProgramie.h"
#include "archive/DA_Baza.h"
#include "lang/Lang_admin.h"
#include "photos/ThumbnailCache.h"
#include "platform/FormAccess.h"
#include "platform/EditLabel.h"
#include "platform/Keyring.h"
#include "platform/LineEdit.h"
#include "platform/MemoEdit.h"
#include "platform/PaintBox.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/config/Folders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Sets the object name from a Latin-1 literal and returns the same pointer, so creating and naming
// fit in one expression.
template <class T> T *named(T *object, const char *name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The action is parented to its menu, so it is deleted with the menu.
QAction *menuAction(QMenu *menu, const char *name, const QString &caption) {
    QAction *a = named(new QAction(caption, menu), name);
    menu->addAction(a);
    return a;
}

// One of the two view buttons: a click never lifts the one that is down.
class ViewButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Qt calls this on a click to flip the check state. Always setting it keeps a down button
    // down, and a button that was up goes down and lifts its partner through pairViewButtons.
    void nextCheckState() override { setChecked(true); }
};

// The view buttons work as one exclusive pair: one is always down. Unlike an exclusive button
// group, which leaves the button that is up out of the Tab order, both stay reachable by Tab.
void pairViewButtons(QToolButton *a, QToolButton *b) {
    // Each button sets the other to the opposite state. The chain ends because setChecked to an
    // unchanged state emits no toggled. Example: 39 goes down, 35 is set up, and 35's
    // toggled(false) sets 39 checked, which it already is.
    QObject::connect(a, &QToolButton::toggled, b, [b](bool down) { b->setChecked(!down); });
    QObject::connect(b, &QToolButton::toggled, a, [a](bool down) { a->setChecked(!down); });
}

// Button chooses the class created (ViewButton for the view pair); the result is returned as a
// plain QToolButton either way.
template <class Button = QToolButton>
QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption,
                        QStyle::StandardPixmap icon) {
    auto *b = named(new Button(parent), name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b; // the caption is the accessible name
}

// Converts a UTF-8 source literal into a QString.
QString pl(const char *utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// The order matters. buildLeftPanel creates AdvPanelLewyPanel before it is added to the splitter.
// buildRightSide creates AdvOfficePager1 and ListViewImages, which defaultRefreshCaptions at the
// end reads.
TFormMainForm::TFormMainForm(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormMainForm"));
    G().ProgramVersion = QStringLiteral("1.1.3.0");
    setWindowTitle(QStringLiteral("Vellumo"));

    buildMenus();
    AdvSplitter1 = named(new QSplitter(Qt::Horizontal, this), "AdvSplitter1");
    AdvSplitter1->setChildrenCollapsible(false);
    buildLeftPanel();
    AdvSplitter1->addWidget(AdvPanelLewyPanel);
    AdvSplitter1->addWidget(buildRightSide());
    // Only the right side takes extra width on resize; the tree panel keeps its width.
    AdvSplitter1->setStretchFactor(0, 0);
    AdvSplitter1->setStretchFactor(1, 1);
    setCentralWidget(AdvSplitter1);

    // FitToScreen may shrink this size. Centring comes after it, so it uses the final size.
    resize(984, 627);
    // At a larger text size or scale the window still fits the screen.
    platform::FitToScreen(this);
    // With no primary screen the window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Activation counts as the window's own activation only when it comes from another window of
    // the program (a dialog closing); switching back from another application does not repeat the
    // activation work.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
        // Menus and tooltips are excluded, so opening a pop-up or hovering does not make the next
        // WindowActivate count as an activation.
        if (w && w != windowHandle() && w->type() != Qt::Popup && w->type() != Qt::ToolTip)
            m_otherWindowActive = true;
    });
    // This gives the photo tab its counted caption at once; at construction the list is empty, so
    // the count is 0.
    defaultRefreshCaptions();
    platform::PrepareWindow(this);
}

TFormMainForm::~TFormMainForm() = default;

// Only the end, help, sample album and about items get handlers here; the other actions are left
// without connections.
void TFormMainForm::buildMenus() {
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);

    Plik1 = named(MainMenu1->addMenu(QStringLiteral("&Plik")), "Plik1");
    Nowy1 = menuAction(Plik1, "Nowy1", QStringLiteral("Nowy projekt..."));
    Otwrz1 = menuAction(Plik1, "Otwrz1", pl("Otwórz projekt..."));
    Zapisz1 = menuAction(Plik1, "Zapisz1", QStringLiteral("Zapisz projekt"));
    Zapiszjako1 = menuAction(Plik1, "Zapiszjako1", pl("Utwórz kopię projektu..."));
    Zapiszjako1->setVisible(false);
    WaciwocialbumuPDF1 = menuAction(Plik1, "WaciwocialbumuPDF1", pl("Właściwości albumu ..."));
    Plik1->addSeparator();
    ImportujopisyzdjzplikuCSV1 =
        menuAction(Plik1, "ImportujopisyzdjzplikuCSV1", pl("Importuj opisy zdjęć z pliku XLS..."));
    ImportujprojektyialbumyzprogramuVellumo1 =
        menuAction(Plik1, "ImportujprojektyialbumyzprogramuVellumo1",
                   pl("Importuj projekty i albumy PDF z wersji 1.0  ..."));
    Plik1->addSeparator();
    Koniec1 = menuAction(Plik1, "Koniec1", pl("Zakończ"));

    Ustawienia2 = named(MainMenu1->addMenu(QStringLiteral("&Ustawienia")), "Ustawienia2");
    Ustawieniaprogramu1 =
        menuAction(Ustawienia2, "Ustawieniaprogramu1", QStringLiteral("Ustawienia programu..."));

    Pomoc1 = named(MainMenu1->addMenu(QStringLiteral("P&omoc")), "Pomoc1");
    Pomocdoprogramu1 = menuAction(Pomoc1, "Pomocdoprogramu1", QStringLiteral("Pomoc do programu"));
    Przykadowyalbum1 = menuAction(Pomoc1, "Przykadowyalbum1", pl("Przykładowy album"));
    Pomoc1->addSeparator();
    Sprawdczyjestnowawersja1 =
        menuAction(Pomoc1, "Sprawdczyjestnowawersja1", pl("Sprawdź czy jest nowa wersja"));
    Pomoc1->addSeparator();
    Oprogramie1 = menuAction(Pomoc1, "Oprogramie1", QStringLiteral("O programie ..."));

    connect(Koniec1, &QAction::triggered, this, &TFormMainForm::Koniec1Click);
    connect(Pomocdoprogramu1, &QAction::triggered, this, &TFormMainForm::Pomocdoprogramu1Click);
    connect(Przykadowyalbum1, &QAction::triggered, this, &TFormMainForm::Przykadowyalbum1Click);
    connect(Oprogramie1, &QAction::triggered, this, &TFormMainForm::Oprogramie1Click);
}

void TFormMainForm::buildLeftPanel() {
    AdvPanelLewyPanel = named(new QFrame(this), "AdvPanelLewyPanel");
    AdvPanelLewyPanel->setMinimumWidth(50);
    // The width shown is decided by the splitter sizes set in showEvent.
    AdvPanelLewyPanel->resize(250, AdvPanelLewyPanel->height());

    TreeViewAlbumy = named(new QTreeWidget(AdvPanelLewyPanel), "TreeViewAlbumy");
    TreeViewAlbumy->setHeaderHidden(true);
    TreeViewAlbumy->setColumnCount(1);
    TreeViewAlbumy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewAlbumy->setIndentation(19);
    // The roots carry their own triangle picture: no expand marks beside them.
    TreeViewAlbumy->setRootIsDecorated(false);
    // With CustomContextMenu, a right-click makes the tree emit customContextMenuRequested instead
    // of showing a menu itself.
    TreeViewAlbumy->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont(QStringLiteral("Tahoma"));
    treeFont.setPointSize(10);
    TreeViewAlbumy->setFont(treeFont);
    QPalette pal = TreeViewAlbumy->palette();
    // The background follows the palette's tooltip colour, as the photo list's does.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    TreeViewAlbumy->setPalette(pal);
    TreeViewAlbumy->setAccessibleName(QStringLiteral("Albumy"));
    // The two roots differ only in their StateIndexRole value, 1 and 2.
    auto *projects = new QTreeWidgetItem(TreeViewAlbumy, {QStringLiteral("Projekty")});
    projects->setData(0, StateIndexRole, 1);
    auto *pdf = new QTreeWidgetItem(TreeViewAlbumy, {QStringLiteral("Albumy PDF")});
    pdf->setData(0, StateIndexRole, 2);

    PopupMenuAlbumy = named(new QMenu(this), "PopupMenuAlbumy");
    NowyProjekt = menuAction(PopupMenuAlbumy, "NowyProjekt", QStringLiteral("Nowy projekt..."));
    Otwrzprojekt1 = menuAction(PopupMenuAlbumy, "Otwrzprojekt1", pl("Otwórz projekt"));
    PopupMenuAlbumy->addSeparator();
    N12 = menuAction(PopupMenuAlbumy, "N12", pl("Zmień folder na pliki projektów i albumy PDF..."));
    PopupMenuAlbumy->addSeparator();
    Waciwoci1 = menuAction(PopupMenuAlbumy, "Waciwoci1", pl("Właściwości..."));
    Waciwoci1->setVisible(false);
    PokazAlbum = menuAction(PopupMenuAlbumy, "PokazAlbum", pl("Pokaż album"));
    Wylijalbummailem1 =
        menuAction(PopupMenuAlbumy, "Wylijalbummailem1", pl("Wyślij album wiadomością e-mail..."));
    PopupMenuAlbumy->addSeparator();
    UsunAlbum = menuAction(PopupMenuAlbumy, "UsunAlbum", pl("Usuń"));

    auto *layout = new QVBoxLayout(AdvPanelLewyPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreeViewAlbumy);
}

QWidget *TFormMainForm::buildRightSide() {
    auto *right = named(new QWidget(this), "PanelPrawy");

    AdvPanelAlbumInfo = named(new QFrame(right), "AdvPanelAlbumInfo");
    AdvPanelAlbumInfo->setFixedHeight(41);
    HTMLabel1 = named(new QLabel(AdvPanelAlbumInfo), "HTMLabel1");
    QFont nameFont(QStringLiteral("Times New Roman"));
    nameFont.setPointSize(12);
    nameFont.setBold(true);
    HTMLabel1->setFont(nameFont);
    // RichText makes the label read its text as HTML.
    HTMLabel1->setTextFormat(Qt::RichText);
    HTMLabel1->setText(QStringLiteral("Vellumo"));
    // The album's three texts live in hidden controls (the album has no model object of its own).
    AdvEditNazwaAlbumu = named(new platform::LineEdit(AdvPanelAlbumInfo), "AdvEditNazwaAlbumu");
    AdvEditNazwaAlbumu->setAccessibleName(QStringLiteral("Nazwa albumu"));
    AdvEditNazwaAlbumu->hide();
    MemoOpisAlbumu = named(new platform::MemoEdit(AdvPanelAlbumInfo), "MemoOpisAlbumu");
    MemoOpisAlbumu->setAccessibleName(QStringLiteral("Opis albumu"));
    MemoOpisAlbumu->hide();
    EditWspolnyTytul = named(new platform::LineEdit(AdvPanelAlbumInfo), "EditWspolnyTytul");
    EditWspolnyTytul->setAccessibleName(pl("Wspólny tytuł"));
    EditWspolnyTytul->hide();
    AdvPanel6 = named(new QFrame(AdvPanelAlbumInfo), "AdvPanel6");
    Image2 = named(new QLabel(QStringLiteral("PL"), AdvPanel6), "Image2");
    Image2->setProperty("Tag", 1);
    Image3 = named(new QLabel(QStringLiteral("EN"), AdvPanel6), "Image3");
    Image3->setProperty("Tag", 2);
    auto *flags = new QHBoxLayout(AdvPanel6);
    flags->setContentsMargins(0, 0, 0, 0);
    flags->addWidget(Image2);
    flags->addWidget(Image3);
    // The language labels live only in this hidden panel, so neither is shown.
    AdvPanel6->hide();
    auto *info = new QHBoxLayout(AdvPanelAlbumInfo);
    info->setContentsMargins(8, 2, 8, 2);
    // Only the name label stretches. The hidden widgets beside it take no space.
    info->addWidget(HTMLabel1, 1);
    info->addWidget(AdvEditNazwaAlbumu);
    info->addWidget(MemoOpisAlbumu);
    info->addWidget(EditWspolnyTytul);
    info->addWidget(AdvPanel6);

    AdvOfficePager1 = named(new QTabWidget(right), "AdvOfficePager1");
    AdvOfficePagerImagesToPDF = buildPhotoPage();
    // This plain caption is replaced by defaultRefreshCaptions with the translated text and a
    // photo count.
    AdvOfficePager1->addTab(AdvOfficePagerImagesToPDF, pl("Lista zdjęć w albumie"));

    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AdvPanelAlbumInfo);
    layout->addWidget(AdvOfficePager1, 1);
    return right;
}

QWidget *TFormMainForm::buildPhotoPage() {
    auto *page = named(new QWidget(this), "AdvOfficePagerImagesToPDF");

    // Buttons.
    SpeedButtonIMGAdd =
        toolButton(page, "SpeedButtonIMGAdd", QStringLiteral("Dodaj"), QStyle::SP_DialogOpenButton);
    SpeedButtonIMGDelete = toolButton(page, "SpeedButtonIMGDelete", pl("Usuń"), QStyle::SP_TrashIcon);
    // Delete, up and down start disabled; at construction the list has no rows to act on.
    SpeedButtonIMGDelete->setEnabled(false);
    SpeedButtonIMGup = toolButton(page, "SpeedButtonIMGup", pl("Góra"), QStyle::SP_ArrowUp);
    SpeedButtonIMGup->setEnabled(false);
    SpeedButtonIMGDown = toolButton(page, "SpeedButtonIMGDown", pl("Dół"), QStyle::SP_ArrowDown);
    SpeedButtonIMGDown->setEnabled(false);
    SpeedButton35 = toolButton<ViewButton>(page, "SpeedButton35", QStringLiteral("Lista"),
                                           QStyle::SP_FileDialogDetailedView);
    SpeedButton35->setProperty("Tag", 1);
    SpeedButton35->setCheckable(true);
    // The list button starts down and the thumbnails button up. The pairing is connected only
    // afterwards, so this setChecked sends no state across.
    SpeedButton35->setChecked(true);
    SpeedButton39 = toolButton<ViewButton>(page, "SpeedButton39", QStringLiteral("Miniatury"),
                                           QStyle::SP_FileDialogContentsView);
    SpeedButton39->setProperty("Tag", 2);
    SpeedButton39->setCheckable(true);
    pairViewButtons(SpeedButton35, SpeedButton39);
    SpeedButtonObrot = toolButton(page, "SpeedButtonObrot", pl("Obróć"), QStyle::SP_BrowserReload);
    SpeedButton1 = toolButton(page, "SpeedButton1", QStringLiteral("Skaner"), QStyle::SP_ComputerIcon);
    AdvGlowButtonAlbumHTML =
        named(new QPushButton(QStringLiteral("Album HTML"), page), "AdvGlowButtonAlbumHTML");
    // The HTML album button is built but kept hidden.
    AdvGlowButtonAlbumHTML->hide();
    AdvGlowButtonPDFWstaw = named(new QPushButton(QStringLiteral("Vellumo"), page), "AdvGlowButtonPDFWstaw");
    // The button's caption is only the product's name, so its accessible description states what
    // it does.
    AdvGlowButtonPDFWstaw->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Its caption is only the product's name: say what it does.
    AdvGlowButtonPDFWstaw->setAccessibleDescription(
        pl("Tworzy album PDF ze zdjęć z listy: otwiera okno, w którym wybierasz plik i opcje albumu"));

    PopupMenu1 = named(new QMenu(page), "PopupMenu1");
    wprawo1 = menuAction(PopupMenu1, "wprawo1", pl("W prawo o 90°"));
    // The Tag values do not follow menu order: the vertical flip carries 5 and the horizontal flip
    // 4.
    wprawo1->setProperty("Tag", 1);
    wlewo1 = menuAction(PopupMenu1, "wlewo1", pl("W lewo o 90°"));
    wlewo1->setProperty("Tag", 2);
    N180stopni1 = menuAction(PopupMenu1, "N180stopni1", pl("Obrót o 180°"));
    N180stopni1->setProperty("Tag", 3);
    odwrpionowo1 = menuAction(PopupMenu1, "odwrpionowo1", pl("Przerzuć w pionie"));
    odwrpionowo1->setProperty("Tag", 5);
    odwrpoziomo1 = menuAction(PopupMenu1, "odwrpoziomo1", pl("Przerzuć w poziomie"));
    odwrpoziomo1->setProperty("Tag", 4);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    for (QWidget *w :
         {static_cast<QWidget *>(SpeedButtonIMGAdd), static_cast<QWidget *>(SpeedButtonIMGDelete),
          static_cast<QWidget *>(SpeedButtonIMGup), static_cast<QWidget *>(SpeedButtonIMGDown)})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(SpeedButton35);
    bar->addWidget(SpeedButton39);
    bar->addSpacing(12);
    bar->addWidget(SpeedButtonObrot);
    bar->addWidget(SpeedButton1);
    bar->addStretch(1);
    bar->addWidget(AdvGlowButtonAlbumHTML);
    bar->addWidget(AdvGlowButtonPDFWstaw);

    // The photo list (detailed list view at start).
    ListViewStack = named(new QStackedWidget(page), "ListViewStack");
    ListViewImages = named(new QTreeWidget(ListViewStack), "ListViewImages");
    // There are 11 columns. Column 0 is a hidden empty caption, 1 to 5 are shown, and 6 to 10 are
    // hidden.
    ListViewImages->setColumnCount(11);
    ListViewImages->setHeaderLabels({QString(), QStringLiteral("LP"), pl("Tytuł"),
                                     QStringLiteral("Nazwa pliku"), QStringLiteral("Folder"),
                                     QStringLiteral("Rozmiar [MB]"), QString(), QString(), QString(),
                                     QString(), QString()});
    ListViewImages->setColumnHidden(0, true); // the empty caption
    for (int c = 6; c <= 10; ++c)
        ListViewImages->setColumnHidden(c, true); // sub-texts 5 to 9: path, title, description, ID, mark
    // The array is indexed by column number; widths[0] is unused because column 0 is hidden.
    // Example: column 4, Folder, gets 280.
    const int widths[] = {0, 80, 180, 150, 280, 90};
    for (int c = 1; c <= 5; ++c)
        ListViewImages->setColumnWidth(c, widths[c]);
    ListViewImages->setRootIsDecorated(false);
    ListViewImages->setIndentation(0);
    ListViewImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewImages->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewImages->setUniformRowHeights(true);
    // With sorting off, Qt never reorders the rows, so they keep the order they were inserted or
    // moved in.
    ListViewImages->setSortingEnabled(false);
    ListViewImages->header()->setStretchLastSection(false);
    ListViewImages->setAccessibleName(pl("Lista zdjęć"));
    QPalette pal = ListViewImages->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    ListViewImages->setPalette(pal);
    ListViewStack->addWidget(ListViewImages);

    // The timer is single-shot at 100 ms. Starting it again before it fires postpones the timeout
    // rather than adding one.
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);

    PanelPodglad = named(new QFrame(page), "PanelPodglad");
    // The preview keeps a fixed 185-pixel width; the list takes the rest of the row.
    PanelPodglad->setFixedWidth(185);
    PanelPodglad->setFrameShape(QFrame::StyledPanel);
    PaintBoxGlowneZdjecie = named(new platform::PaintBox(PanelPodglad), "PaintBoxGlowneZdjecie");
    PaintBoxGlowneZdjecie->setAccessibleName(pl("Podgląd zdjęcia"));
    auto *previewLayout = new QVBoxLayout(PanelPodglad);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(PaintBoxGlowneZdjecie);

    // The details of the selected photo.
    AdvGroupBox1 = named(new QGroupBox(pl(" Informacje o zdjęciu  "), page), "AdvGroupBox1");
    AdvEditIMGFileName = named(new QLineEdit(AdvGroupBox1), "AdvEditIMGFileName");
    // The file name, title and description are shown read-only in this group.
    AdvEditIMGFileName->setReadOnly(true);
    AdvEditTutul = named(new platform::LineEdit(AdvGroupBox1), "AdvEditTutul");
    AdvEditTutul->setReadOnly(true);
    MemoOpis = named(new platform::MemoEdit(AdvGroupBox1), "MemoOpis");
    MemoOpis->setReadOnly(true);
    MemoOpis->setMaximumHeight(80);
    AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej =
        named(new QCheckBox(pl("Pokaż zdjęcie na stronie tytułowej"), AdvGroupBox1),
              "AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej");
    // The width and height edits are created and then hidden together with their labels below.
    AdvEditWidth = named(new QLineEdit(AdvGroupBox1), "AdvEditWidth");
    AdvEditHeight = named(new QLineEdit(AdvGroupBox1), "AdvEditHeight");
    auto *grid = new QGridLayout(AdvGroupBox1);
    grid->addWidget(platform::MakeEditLabel(AdvEditIMGFileName, QStringLiteral("Nazwa pliku"), AdvGroupBox1),
                    0, 0);
    grid->addWidget(AdvEditIMGFileName, 0, 1);
    grid->addWidget(platform::MakeEditLabel(AdvEditTutul, pl("Tytuł"), AdvGroupBox1), 1, 0);
    grid->addWidget(AdvEditTutul, 1, 1);
    Label1 = named(new QLabel(QStringLiteral("Opis"), AdvGroupBox1), "Label1");
    Label1->setBuddy(MemoOpis);
    MemoOpis->setAccessibleName(QStringLiteral("Opis"));
    grid->addWidget(Label1, 2, 0, Qt::AlignTop);
    grid->addWidget(MemoOpis, 2, 1);
    grid->addWidget(AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej, 3, 1);
    QLabel *widthLabel = platform::MakeEditLabel(AdvEditWidth, pl("Szerokość"), AdvGroupBox1);
    QLabel *heightLabel = platform::MakeEditLabel(AdvEditHeight, pl("Wysokość"), AdvGroupBox1);
    for (QWidget *w : {static_cast<QWidget *>(AdvEditWidth), static_cast<QWidget *>(AdvEditHeight),
                       static_cast<QWidget *>(widthLabel), static_cast<QWidget *>(heightLabel)})
        w->hide();

    auto *middle = new QHBoxLayout;
    middle->addWidget(ListViewStack, 1);
    middle->addWidget(PanelPodglad);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    layout->addWidget(AdvGroupBox1);
    return page;
}

// Steps are rebuilt before every activation and every close, from the Hooks values current at that
// moment. A hook set or changed later therefore takes part from the next call on.
void TFormMainForm::bindFlow() {
    // Bound at each activation, so that hooks set after construction take part.
    MainWindowFlow::Steps &s = m_flow.steps();
    s.InitFolders = [this] { initFolders(); };
    s.PointArchiveRoot = [] { G().pBaza = &platform::ProgramObject<_DA_Baza>::Get(); };
    s.SelectLanguage = [] { LangAdmin().SetLanguage(G().ProgramFolder, QStringLiteral("PL")); };
    s.ApplyLanguage = Hooks.ApplyLanguage;
    s.LoadProject = Hooks.LoadProject;
    s.StartNewAlbum = Hooks.ResetToNewAlbum;
    // An empty RefreshCaptions hook falls back to the window's own caption refresh.
    s.RefreshCaptions = Hooks.RefreshCaptions ? Hooks.RefreshCaptions : [this] { defaultRefreshCaptions(); };
    s.RefreshAlbumTree = Hooks.RefreshAlbumTree;
    s.Maximize = [this] { setWindowState(windowState() | Qt::WindowMaximized); };
    s.FitTitleColumn = Hooks.FitTitleColumn;
    s.AutomaticUpdateCheck = Hooks.AutomaticUpdateCheck;
    // WriteConfig stores the list button's state in this setting, so the view saved at one close
    // decides whether the next start switches to large icons.
    s.DetailedListWanted = [this] { return Settings.WidokStyleLista; };
    s.SwitchToLargeIcons = [this] { pressLargeIcons(); };
    s.ConfirmSaveChanges = Hooks.ConfirmSaveChanges;
    s.WriteConfig = [this] { WriteConfig(); };
    // Once the application is shutting down, the flow treats every remaining activation step as
    // cancelled.
    s.ApplicationTerminating = [] { return QCoreApplication::closingDown(); };
}

void TFormMainForm::initFolders() {
    // The thumbnail folder is handed to the shared ThumbnailCache as well, so both use the same
    // folder.
    const FolderSetup folders = InitFolders(G(), Settings, platform::TheSecretStore());
    ThumbnailFolder = folders.ThumbnailFolder;
    OldConfigFile = folders.ConfigFileCopy;
    ThumbnailCache().Folder = ThumbnailFolder;
}

void TFormMainForm::defaultRefreshCaptions() {
    setWindowTitle(TranslateFormText(QStringLiteral("FormMainForm"), QStringLiteral("Vellumo")));
    // The page index is looked up each time rather than assumed to be 0.
    const int page = AdvOfficePager1->indexOf(AdvOfficePagerImagesToPDF);
    // Example: with 12 rows the tab reads the translated "Lista zdjęć w albumie" followed by "
    // [12]".
    AdvOfficePager1->setTabText(page, Translate(QStringLiteral("KOM"), pl("Lista zdjęć w albumie")) +
                                          QStringLiteral(" [") +
                                          QString::number(ListViewImages->topLevelItemCount()) + ']');
}

void TFormMainForm::pressLargeIcons() {
    // Down and clicked, as if the user had pressed it: the photo list's handler switches the view.
    SpeedButton39->setChecked(true);
    // The click emits clicked, so handlers connected to that signal run as for a real press.
    // Because ViewButton never lifts itself, the button stays down after the click.
    SpeedButton39->click();
}

QString TFormMainForm::programFolder() const {
    // An empty ProgramFolder global falls back to the platform's program folder path.
    return G().ProgramFolder.isEmpty() ? platform::ProgramFolderPath() : G().ProgramFolder;
}

void TFormMainForm::FormActivate() {
    // Binding first lets hooks set after construction join the activation.
    bindFlow();
    m_flow.Activate();
}

bool TFormMainForm::WriteConfig() {
    // An empty ConfigFile returns false without writing.
    if (G().ConfigFile.isEmpty())
        return false; // never activated: nothing was read, so nothing is written over the file
    // The current view is saved with the settings: true when the list button is down.
    Settings.WidokStyleLista = SpeedButton35->isChecked();
    const bool written = ConfigReadWrite(false, G(), Settings, platform::TheSecretStore());
    // The error is shown only when writing failed and the settings carry a failure text.
    if (!written && !Settings.WriteFailure.isEmpty())
        platform::Ui::Get().Error(Settings.WriteFailure);
    // The keyring notice is shown at most once in the window's lifetime, however many times the
    // configuration is written.
    if (Settings.KeyringRefusedPassword && !m_toldKeyringRefused) {
        m_toldKeyringRefused = true;
        platform::Ui::Get().Message(KeyringRefusalMessage(Settings.PasswordKeptInFile), QString());
    }
    return written;
}

void TFormMainForm::Koniec1Click() {
    close();
}

void TFormMainForm::Pomocdoprogramu1Click() {
    platform::Ui::Get().ShellOpen(programFolder() + QStringLiteral("help.html"));
}

void TFormMainForm::Przykadowyalbum1Click() {
    platform::Ui::Get().ShellOpen(programFolder() + QStringLiteral("vellumo.pdf"));
}

void TFormMainForm::Oprogramie1Click() {
    // The about dialog is created on first use and reused afterwards.
    if (!FormOProgramie)
        FormOProgramie = new TFormOProgramie(this);
    platform::Ui::Get().ShowModal(FormOProgramie);
}

bool TFormMainForm::event(QEvent *e) {
    // The base class handles the event first, and its result is returned unchanged.
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) {
        // An activation counts on the very first activation or when another program window had
        // focus in between. Example: switching back from another application finds the flag false
        // after the first time, so nothing runs. A closed dialog had set it, so the activation
        // work runs.
        const bool counts = !m_everActivated || m_otherWindowActive;
        m_everActivated = true;
        m_otherWindowActive = false;
        if (counts)
            FormActivate();
    }
    return result;
}

void TFormMainForm::closeEvent(QCloseEvent *e) {
    bindFlow();
    // The close is refused when the save confirmation returns false, and the window stays open.
    if (m_flow.Close())
        e->accept();
    else
        e->ignore();
}

void TFormMainForm::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Without a window manager (or with focus-stealing prevention) the window may be shown
    // without ever becoming active: the first activation work must still run.
    QTimer::singleShot(0, this, [this] {
        // The zero-delay timer runs after the show is handled. If a real activation already came,
        // or the window was hidden again, it does nothing, so the first-activation work is not run
        // twice.
        if (m_everActivated || !isVisible())
            return;
        m_everActivated = true;
        m_otherWindowActive = false;
        FormActivate();
    });
    // Sizes are placed only on the first show, so later shows keep the sizes the user dragged.
    if (!m_splitterPlaced) {
        // The album tree starts 250 pixels wide, whatever the window's size.
        m_splitterPlaced = true;
        // qMax keeps the right side at least 1 pixel when the splitter is narrower than 251.
        // Example: 900 wide gives {250, 650}.
        AdvSplitter1->setSizes({250, qMax(1, AdvSplitter1->width() - 250)});
    }
}

void TFormMainForm::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    // The hook runs on every resize once it is set; before it is set, resizing does nothing extra.
    if (Hooks.FitTitleColumn)
        Hooks.FitTitleColumn();
}
