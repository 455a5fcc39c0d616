/*
 * Builds the export dialog's PDF and HTML panels in code, copies its controls to and from
 * ExportOptions, and turns them into an ExportRequest that an ExportRunner carries out when the
 * action button is pressed. The nested Progress class lets the runner drive this dialog's progress
 * bars and read its stop flag. FormActivate runs on every window activation: it shows only the
 * current mode's panel and names the output after the album when asked to. showEvent and hideEvent
 * load and save the options through m_optionsStore. While a run is under way, m_busy turns the
 * close button into a stop request and blocks Esc and the window frame's close; a shared finish
 * step then restores the caption and the dialog's size.
 */
#include "output/export/FormEksport.h"

#include "lang/Lang_admin.h"
#include "output/composer/FormDrukuj.h"
#include "output/export/ExportChecks.h"
#include "platform/CommonHelpers.h"
#include "platform/EditLabel.h"
#include "platform/FormAccess.h"
#include "platform/Paths.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both as the dialog's object name and as the form key that Caption passes to
// TranslateFormText, so the two always match.
const char *const kForm = "FormEksport";

// Sets the Qt object name and returns the same pointer typed as W, so a widget can be created,
// named and assigned to its member in one expression; the names repeat the member names.
template <class W> W *named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Only captions built through this helper go through the form's translation table; literals placed
// directly on widgets are shown as written.
QString Caption(const QString &text) {
    return TranslateFormText(QString::fromLatin1(kForm), text);
}

// Editable, so the user can type a size that is not in the list; the items start with "-" followed
// by pixel sizes.
QComboBox *SizeCombo(QWidget *parent, const char *name, const QStringList &items) {
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->addItems(items);
    return combo;
}

// Selects the matching item when there is one, and sets the edit text in every case, so a typed
// value outside the list (say "1100") is still shown instead of the previous item's text.
void SetComboText(QComboBox *combo, const QString &text) {
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(text);
}

} // namespace

// The dialog's progress bar, panel and close button as the runner sees them.
class TFormEksport::Progress final : public exporting::ExportProgress {
public:
    // Keeps a reference to the dialog; RunExport creates it on its own stack, so it exists only
    // for one run.
    explicit Progress(TFormEksport &form) : m_form(form) {}
    // Mode is read on every call: the HTML album writes to the HTML panel's bar, every other mode
    // to the PDF panel's bar.
    QProgressBar *bar() const {
        return m_form.Mode == exporting::ModeHtmlAlbum ? m_form.AdvProgressSkaluj : m_form.AdvProgress1;
    }
    // In PDF album mode the whole PDF panel is disabled so its options cannot change mid-run;
    // RunExport re-enables it whether the run returns or throws. The bar restarts at 0 with the
    // given maximum.
    void Show(int maximum) override {
        if (m_form.Mode == exporting::ModePdfAlbum)
            m_form.AdvPanelPDF->setEnabled(false);
        bar()->setMaximum(maximum);
        bar()->setValue(0);
        bar()->show();
    }
    void SetPosition(int position) override { bar()->setValue(position); }
    void Hide() override { bar()->hide(); }
    // The run happens on the GUI thread, so this is where the stop click gets handled; the click
    // sets m_abortRequested, which AbortRequested then reports to the runner.
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    bool AbortRequested() const override { return m_form.m_abortRequested; }

private:
    TFormEksport &m_form;
};

// The default style source reads the program settings' style when that object is installed and
// falls back to a default PhotoStyle otherwise.
TFormEksport::TFormEksport(QWidget *parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(kForm));
    StyleSource = [] {
        using Settings = platform::ProgramObject<TFormUstawieniaProgramu>;
        return Settings::IsInstalled() ? Settings::Get().Style() : PhotoStyle{};
    };
    // build must come first, because SetOptions writes into the widgets it creates.
    build();
    // Default options also run the two enabling handlers, so the enabled states match the defaults
    // from the start.
    SetOptions(ExportOptions{});
}

TFormEksport::~TFormEksport() = default;

void TFormEksport::build() {
    setWindowTitle(QStringLiteral("Eksport albumu"));
    // A title row with the buttons, then both panels; FormActivate decides which panel is shown.
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    HTMLabelTitle = named(new QLabel(this), "HTMLabelTitle");
    QFont titleFont = HTMLabelTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    HTMLabelTitle->setFont(titleFont);
    top->addWidget(HTMLabelTitle, 1);
    // Created hidden and disabled; nothing in this file connects it.
    AdvGlowButtonUtworzWyslij =
        named(new QPushButton(QStringLiteral("Utwórz i wyślij pocztą"), this), "AdvGlowButtonUtworzWyslij");
    AdvGlowButtonUtworzWyslij->hide();
    AdvGlowButtonUtworzWyslij->setEnabled(false);
    AdvGlowButtonAction = named(new QPushButton(this), "AdvGlowButtonAction");
    AdvGlowButtonZamknij =
        named(new QPushButton(Caption(QStringLiteral("Zamknij")), this), "AdvGlowButtonZamknij");
    top->addWidget(AdvGlowButtonUtworzWyslij);
    top->addWidget(AdvGlowButtonAction);
    top->addWidget(AdvGlowButtonZamknij);
    layout->addLayout(top);

    layout->addWidget(buildPdfPanel(), 1);
    layout->addWidget(buildHtmlPanel(), 1);

    platform::PrepareDialog(this, AdvGlowButtonAction);
    connect(AdvGlowButtonAction, &QPushButton::clicked, this, &TFormEksport::AdvGlowButtonActionClick);
    connect(AdvGlowButtonZamknij, &QPushButton::clicked, this, &TFormEksport::AdvGlowButtonZamknijClick);
}

// A four-column grid: label, control and up to two extra widgets per row.
QWidget *TFormEksport::buildPdfPanel() {
    AdvPanelPDF = named(new QFrame(this), "AdvPanelPDF");
    auto *grid = new QGridLayout(AdvPanelPDF);
    int row = 0;
    // Each call takes the next row. MakeEditLabel ties the label to its control, and FormActivate
    // later finds it again through EditLabel to hide it along with the control.
    const auto addLabelled = [&](QWidget *control, const QString &label, QWidget *extra = nullptr,
                                 QWidget *extra2 = nullptr) {
        grid->addWidget(platform::MakeEditLabel(control, label, AdvPanelPDF), row, 0);
        grid->addWidget(control, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        if (extra2)
            grid->addWidget(extra2, row, 3);
        ++row;
    };

    AdvEditNazwaAlbumu = named(new QLineEdit(AdvPanelPDF), "AdvEditNazwaAlbumu");
    addLabelled(AdvEditNazwaAlbumu, Caption(QStringLiteral("Nazwa albumu")));
    AdvEditPDFFileName = named(new QLineEdit(AdvPanelPDF), "AdvEditPDFFileName");
    addLabelled(AdvEditPDFFileName, Caption(QStringLiteral("Nazwa pliku PDF")));
    AdvDirectoryEditPDFFolder = named(new QLineEdit(AdvPanelPDF), "AdvDirectoryEditPDFFolder");
    AdvDirectoryEditPDFFolderButton = named(new QToolButton(AdvPanelPDF), "AdvDirectoryEditPDFFolderButton");
    AdvDirectoryEditPDFFolderButton->setText(QStringLiteral("..."));
    AdvDirectoryEditPDFFolderButton->setAccessibleName(QStringLiteral("Wybierz folder"));
    SpeedButton1 = named(new QToolButton(AdvPanelPDF), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Otwórz folder"));
    addLabelled(AdvDirectoryEditPDFFolder, Caption(QStringLiteral("Folder")), AdvDirectoryEditPDFFolderButton,
                SpeedButton1);

    AdvOfficeCheckBoxStronaStartowa =
        named(new QCheckBox(QStringLiteral("Dodaj stronę tytułową"), AdvPanelPDF),
              "AdvOfficeCheckBoxStronaStartowa");
    // Spans columns 1 to 3, so the checkbox lines up with the controls rather than the labels.
    grid->addWidget(AdvOfficeCheckBoxStronaStartowa, row++, 1, 1, 3);
    // Rows shared by related controls keep the dialog low enough for a screen at 150 %.
    const auto sharedRow = [&](std::initializer_list<QWidget *> controls) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : controls)
            h->addWidget(w);
        h->addStretch(1);
        grid->addLayout(h, row++, 1, 1, 3);
    };
    AdvOfficeCheckBoxPokazTytulZdjec =
        named(new QCheckBox(Caption(QStringLiteral("Pokaż tytuły zdjęć")), AdvPanelPDF),
              "AdvOfficeCheckBoxPokazTytulZdjec");
    AdvOfficeCheckBoxPokazOpisyZdjec =
        named(new QCheckBox(Caption(QStringLiteral("Pokaż opisy zdjęć")), AdvPanelPDF),
              "AdvOfficeCheckBoxPokazOpisyZdjec");
    ButtonUstawienia =
        named(new QPushButton(Caption(QStringLiteral("Dostosuj ...")), AdvPanelPDF), "ButtonUstawienia");
    sharedRow({AdvOfficeCheckBoxPokazTytulZdjec, AdvOfficeCheckBoxPokazOpisyZdjec, ButtonUstawienia});

    // Its current index is stored as authorPosition and restored by index, so the order of these
    // items is part of the saved options.
    AdvComboBoxPDFPolozenieAutora = named(new QComboBox(AdvPanelPDF), "AdvComboBoxPDFPolozenieAutora");
    AdvComboBoxPDFPolozenieAutora->addItems(
        {QStringLiteral("nie"), QStringLiteral("dołącz do opisu zdjęcia"),
         QStringLiteral("umieść na zdjęciu"),
         QStringLiteral("dołącz do opisu (jeżeli jest) lub umieść na zdjęciu ")});
    addLabelled(AdvComboBoxPDFPolozenieAutora, QStringLiteral("Autor zdjęć"));

    AdvOfficeCheckBoxSkaluj = named(new QCheckBox(Caption(QStringLiteral("Skaluj zdjęcia")), AdvPanelPDF),
                                    "AdvOfficeCheckBoxSkaluj");
    // Enabled only while the scale checkbox is on; see AdvOfficeCheckBoxSinglePageClick.
    AdvComboBoxMaxWidth =
        SizeCombo(AdvPanelPDF, "AdvComboBoxMaxWidth", {"-", "640", "800", "900", "1024", "1280", "1600"});
    AdvComboBoxWysokosc = SizeCombo(AdvPanelPDF, "AdvComboBoxWysokosc", {"-", "480", "600", "960", "1200"});
    sharedRow({AdvOfficeCheckBoxSkaluj,
               platform::MakeEditLabel(AdvComboBoxMaxWidth, Caption(QStringLiteral("Szerokość")), AdvPanelPDF),
               AdvComboBoxMaxWidth,
               platform::MakeEditLabel(AdvComboBoxWysokosc, Caption(QStringLiteral("Wysokość")), AdvPanelPDF),
               AdvComboBoxWysokosc});

    AdvOfficeCheckBoxSinglePage =
        named(new QCheckBox(Caption(QStringLiteral("Dla każdej strony oddzielny dokument PDF")), AdvPanelPDF),
              "AdvOfficeCheckBoxSinglePage");
    grid->addWidget(AdvOfficeCheckBoxSinglePage, row++, 1, 1, 3);
    AdvOfficeCheckBoxProtection =
        named(new QCheckBox(Caption(QStringLiteral("Zabezpiecz plik PDF")), AdvPanelPDF),
              "AdvOfficeCheckBoxProtection");
    grid->addWidget(AdvOfficeCheckBoxProtection, row++, 1, 1, 3);

    // Its passwords and the 128-bit checkbox are enabled only while the protection checkbox is on.
    AdvGroupBoxProtectionOption = named(new QGroupBox(Caption(QStringLiteral("     Opcje   ")), AdvPanelPDF),
                                        "AdvGroupBoxProtectionOption");
    auto *protection = new QFormLayout(AdvGroupBoxProtectionOption);
    AdvEditHaslo = named(new QLineEdit(AdvGroupBoxProtectionOption), "AdvEditHaslo");
    // Both password edits hide their text; CurrentRequest passes the text on unchanged.
    AdvEditHaslo->setEchoMode(QLineEdit::Password);
    protection->addRow(platform::MakeEditLabel(AdvEditHaslo, Caption(QStringLiteral("Hasło właściciela")),
                                               AdvGroupBoxProtectionOption),
                       AdvEditHaslo);
    AdvEditUserPass = named(new QLineEdit(AdvGroupBoxProtectionOption), "AdvEditUserPass");
    AdvEditUserPass->setEchoMode(QLineEdit::Password);
    protection->addRow(platform::MakeEditLabel(AdvEditUserPass, Caption(QStringLiteral("Hasło użytkownika")),
                                               AdvGroupBoxProtectionOption),
                       AdvEditUserPass);
    AdvOfficeCheckBoxuse128bit = named(
        new QCheckBox(Caption(QStringLiteral("Użyj kodowania 128-bitowego")), AdvGroupBoxProtectionOption),
        "AdvOfficeCheckBoxuse128bit");
    protection->addRow(AdvOfficeCheckBoxuse128bit);
    // The permission boxes change nothing in the written file, so they are not offered.
    AdvOfficeCheckBox1 =
        named(new QCheckBox(Caption(QStringLiteral("Zezwól na drukowanie")), AdvGroupBoxProtectionOption),
              "AdvOfficeCheckBox1");
    AdvOfficeCheckBox2 = named(new QCheckBox(Caption(QStringLiteral("Zezwól na modyfikowanie zawartości")),
                                             AdvGroupBoxProtectionOption),
                               "AdvOfficeCheckBox2");
    AdvOfficeCheckBox3 = named(new QCheckBox(Caption(QStringLiteral("Zezwól na kopiowanie zdjęć i tekstów")),
                                             AdvGroupBoxProtectionOption),
                               "AdvOfficeCheckBox3");
    for (QCheckBox *box : {AdvOfficeCheckBox1, AdvOfficeCheckBox2, AdvOfficeCheckBox3})
        box->hide();
    grid->addWidget(AdvGroupBoxProtectionOption, row++, 1, 1, 3);

    // Spans all four columns and stays hidden until Progress::Show.
    AdvProgress1 = named(new QProgressBar(AdvPanelPDF), "AdvProgress1");
    AdvProgress1->hide();
    grid->addWidget(AdvProgress1, row++, 0, 1, 4);
    // Stretching the row below the last control keeps the rows packed at the top when the dialog
    // grows.
    grid->setRowStretch(row, 1);

    // Despite its name, the shared handler refreshes the customise button, the size combos and the
    // protection group, so every one of these toggles runs it.
    const auto refresh = [this] { AdvOfficeCheckBoxSinglePageClick(); };
    for (QCheckBox *box :
         {AdvOfficeCheckBoxSinglePage, AdvOfficeCheckBoxPokazTytulZdjec, AdvOfficeCheckBoxPokazOpisyZdjec,
          AdvOfficeCheckBoxSkaluj, AdvOfficeCheckBoxStronaStartowa, AdvOfficeCheckBoxProtection})
        connect(box, &QCheckBox::toggled, this, refresh);
    // Finishing an edit of the album name fills in the PDF file name only when that field is
    // empty.
    connect(AdvEditNazwaAlbumu, &QLineEdit::editingFinished, this, &TFormEksport::AdvEditNazwaAlbumuExit);
    connect(ButtonUstawienia, &QPushButton::clicked, this, &TFormEksport::ButtonUstawieniaClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormEksport::SpeedButton1Click);
    // The chosen folder is written back with a trailing slash; a cancelled choice leaves the edit
    // unchanged.
    connect(AdvDirectoryEditPDFFolderButton, &QToolButton::clicked, this,
            [this] { chooseFolder(AdvDirectoryEditPDFFolder); });
    return AdvPanelPDF;
}

// A single form layout of label and control rows; this panel is shown only in HTML album mode.
QWidget *TFormEksport::buildHtmlPanel() {
    AdvPanelZmianaRozmiaru = named(new QFrame(this), "AdvPanelZmianaRozmiaru");
    auto *form = new QFormLayout(AdvPanelZmianaRozmiaru);
    const auto addRow = [&](QWidget *control, const QString &label) {
        form->addRow(platform::MakeEditLabel(control, label, AdvPanelZmianaRozmiaru), control);
    };
    AdvEditSkalujNazwaAlbumu = named(new QLineEdit(AdvPanelZmianaRozmiaru), "AdvEditSkalujNazwaAlbumu");
    addRow(AdvEditSkalujNazwaAlbumu, QStringLiteral("Nazwa albumu"));
    AdvEditNazwaFolderu = named(new QLineEdit(AdvPanelZmianaRozmiaru), "AdvEditNazwaFolderu");
    addRow(AdvEditNazwaFolderu, QStringLiteral("Nazwa pliku HTML"));
    AdvDirectoryEditFolderNaSkalowanePliki =
        named(new QLineEdit(AdvPanelZmianaRozmiaru), "AdvDirectoryEditFolderNaSkalowanePliki");
    addRow(AdvDirectoryEditFolderNaSkalowanePliki, QStringLiteral("Folder"));
    SpeedButton2 = named(new QToolButton(AdvPanelZmianaRozmiaru), "SpeedButton2");
    SpeedButton2->setText(QStringLiteral("Otwórz folder"));
    // The open-folder button sits in a row with an empty label under the folder edit.
    form->addRow(QString(), SpeedButton2);
    AdvComboBoxskalujSzerokosc = SizeCombo(AdvPanelZmianaRozmiaru, "AdvComboBoxskalujSzerokosc",
                                           {"-", "640", "800", "900", "1024", "1280", "1600"});
    addRow(AdvComboBoxskalujSzerokosc, QStringLiteral("Szerokość"));
    AdvComboBoxskalujWysokosc =
        SizeCombo(AdvPanelZmianaRozmiaru, "AdvComboBoxskalujWysokosc", {"-", "480", "600", "960", "1200"});
    addRow(AdvComboBoxskalujWysokosc, QStringLiteral("Wysokość"));
    AdvOfficeCheckBoxWstawTytul =
        named(new QCheckBox(QStringLiteral("Wstaw tytuły zdjęć"), AdvPanelZmianaRozmiaru),
              "AdvOfficeCheckBoxWstawTytul");
    form->addRow(AdvOfficeCheckBoxWstawTytul);
    AdvOfficeRadioButtonHTMLTytulNaZdjeciu =
        named(new QRadioButton(QStringLiteral("Na zdjęciach"), AdvPanelZmianaRozmiaru),
              "AdvOfficeRadioButtonHTMLTytulNaZdjeciu");
    AdvOfficeRadioButtonHTMLTytulPodZdjeciem =
        named(new QRadioButton(QStringLiteral("Pod zdjęciami"), AdvPanelZmianaRozmiaru),
              "AdvOfficeRadioButtonHTMLTytulPodZdjeciem");
    // The two radio buttons share a parent, so Qt makes them mutually exclusive; "under the
    // photos" starts checked.
    AdvOfficeRadioButtonHTMLTytulPodZdjeciem->setChecked(true);
    form->addRow(AdvOfficeRadioButtonHTMLTytulNaZdjeciu);
    form->addRow(AdvOfficeRadioButtonHTMLTytulPodZdjeciem);
    AdvOfficeCheckBoxTytulGoraZdjecia =
        named(new QCheckBox(QStringLiteral("Tytuł u góry zdjęcia"), AdvPanelZmianaRozmiaru),
              "AdvOfficeCheckBoxTytulGoraZdjecia");
    form->addRow(AdvOfficeCheckBoxTytulGoraZdjecia);
    Button1 = named(new QPushButton(QStringLiteral("Dostosuj ..."), AdvPanelZmianaRozmiaru), "Button1");
    form->addRow(Button1);
    AdvOfficeCheckBoxRamkaNaOkoloZdjec =
        named(new QCheckBox(QStringLiteral("Ramka wokół zdjęć"), AdvPanelZmianaRozmiaru),
              "AdvOfficeCheckBoxRamkaNaOkoloZdjec");
    form->addRow(AdvOfficeCheckBoxRamkaNaOkoloZdjec);
    AdvOfficeCheckBoxDolaczInfoOAutorze =
        named(new QCheckBox(QStringLiteral("Dołącz informację o autorze"), AdvPanelZmianaRozmiaru),
              "AdvOfficeCheckBoxDolaczInfoOAutorze");
    form->addRow(AdvOfficeCheckBoxDolaczInfoOAutorze);
    AdvComboBoxLiczbaKolumn = named(new QComboBox(AdvPanelZmianaRozmiaru), "AdvComboBoxLiczbaKolumn");
    // Index 1 selects "4"; CurrentRequest turns the text into HtmlColumns with toInt.
    AdvComboBoxLiczbaKolumn->addItems({"3", "4", "5"});
    AdvComboBoxLiczbaKolumn->setCurrentIndex(1);
    addRow(AdvComboBoxLiczbaKolumn, QStringLiteral("Liczba kolumn"));
    AdvProgressSkaluj = named(new QProgressBar(AdvPanelZmianaRozmiaru), "AdvProgressSkaluj");
    AdvProgressSkaluj->hide();
    form->addRow(AdvProgressSkaluj);

    // Toggling these also reruns the shared enabling handler, which keeps the PDF panel's states
    // current too.
    for (QCheckBox *box : {AdvOfficeCheckBoxWstawTytul, AdvOfficeCheckBoxRamkaNaOkoloZdjec})
        connect(box, &QCheckBox::toggled, this, [this] { AdvOfficeCheckBoxSinglePageClick(); });
    // The insert-titles checkbox enables or disables the title placement controls and the
    // customise button below it.
    connect(AdvOfficeCheckBoxWstawTytul, &QCheckBox::toggled, this,
            &TFormEksport::AdvOfficeCheckBoxWstawTytulClick);
    connect(AdvEditSkalujNazwaAlbumu, &QLineEdit::editingFinished, this,
            &TFormEksport::AdvEditNazwaAlbumuExit);
    connect(Button1, &QPushButton::clicked, this, &TFormEksport::ButtonUstawieniaClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFormEksport::SpeedButton2Click);
    return AdvPanelZmianaRozmiaru;
}

// ---- Options ----

ExportOptions TFormEksport::Options() const {
    // Reads only the presentation options; names, folders, passwords and the single-page and
    // protection flags go straight from the widgets into CurrentRequest. Sizes stay as the combo
    // text, for example "-" or "1024".
    ExportOptions o;
    o.pdf.scale = AdvOfficeCheckBoxSkaluj->isChecked();
    o.pdf.scaleMaxW = AdvComboBoxMaxWidth->currentText();
    o.pdf.scaleMaxH = AdvComboBoxWysokosc->currentText();
    o.pdf.authorPosition = AdvComboBoxPDFPolozenieAutora->currentIndex();
    o.pdf.showStartPage = AdvOfficeCheckBoxStronaStartowa->isChecked();
    o.pdf.showTitles = AdvOfficeCheckBoxPokazTytulZdjec->isChecked();
    o.pdf.showDescriptions = AdvOfficeCheckBoxPokazOpisyZdjec->isChecked();
    o.html.scaleMaxW = AdvComboBoxskalujSzerokosc->currentText();
    o.html.scaleMaxH = AdvComboBoxskalujWysokosc->currentText();
    o.html.insertTitle = AdvOfficeCheckBoxWstawTytul->isChecked();
    o.html.titleAbove = AdvOfficeCheckBoxTytulGoraZdjecia->isChecked();
    o.html.addAuthorInfo = AdvOfficeCheckBoxDolaczInfoOAutorze->isChecked();
    o.html.frame = AdvOfficeCheckBoxRamkaNaOkoloZdjec->isChecked();
    return o;
}

// The inverse of Options. Both enabling handlers run at the end because setChecked emits no
// toggled signal when the value does not change, which would leave the enabled states stale.
void TFormEksport::SetOptions(const ExportOptions &o) {
    AdvOfficeCheckBoxSkaluj->setChecked(o.pdf.scale);
    SetComboText(AdvComboBoxMaxWidth, o.pdf.scaleMaxW);
    SetComboText(AdvComboBoxWysokosc, o.pdf.scaleMaxH);
    AdvComboBoxPDFPolozenieAutora->setCurrentIndex(o.pdf.authorPosition);
    AdvOfficeCheckBoxStronaStartowa->setChecked(o.pdf.showStartPage);
    AdvOfficeCheckBoxPokazTytulZdjec->setChecked(o.pdf.showTitles);
    AdvOfficeCheckBoxPokazOpisyZdjec->setChecked(o.pdf.showDescriptions);
    SetComboText(AdvComboBoxskalujSzerokosc, o.html.scaleMaxW);
    SetComboText(AdvComboBoxskalujWysokosc, o.html.scaleMaxH);
    AdvOfficeCheckBoxWstawTytul->setChecked(o.html.insertTitle);
    AdvOfficeCheckBoxTytulGoraZdjecia->setChecked(o.html.titleAbove);
    AdvOfficeCheckBoxDolaczInfoOAutorze->setChecked(o.html.addAuthorInfo);
    AdvOfficeCheckBoxRamkaNaOkoloZdjec->setChecked(o.html.frame);
    AdvOfficeCheckBoxSinglePageClick();
    AdvOfficeCheckBoxWstawTytulClick();
}

// ---- Activation and enabled states ----

void TFormEksport::AlbumHandedOver() {
    // The next FormActivate in an album mode replaces the output name with the album name, then
    // clears the flag.
    m_nameFromAlbum = true;
}

void TFormEksport::FormActivate() {
    // Modes 1 and 3 share the PDF file name and protection controls with the PDF album; only mode
    // 3 and the PDF album offer the single-page checkbox.
    const bool pdfLike = Mode == 1 || Mode == 3 || Mode == exporting::ModePdfAlbum;
    AdvEditPDFFileName->setVisible(pdfLike);
    platform::EditLabel(AdvEditPDFFileName)->setVisible(pdfLike);
    AdvOfficeCheckBoxProtection->setVisible(pdfLike);
    AdvOfficeCheckBoxSinglePage->setVisible(Mode == 3 || Mode == exporting::ModePdfAlbum);
    const bool pdf = Mode == exporting::ModePdfAlbum;
    for (QWidget *w : std::initializer_list<QWidget *>{
             AdvOfficeCheckBoxPokazTytulZdjec, AdvOfficeCheckBoxPokazOpisyZdjec, ButtonUstawienia,
             AdvOfficeCheckBoxSkaluj, AdvComboBoxMaxWidth, AdvComboBoxWysokosc})
        w->setVisible(pdf);
    platform::EditLabel(AdvComboBoxMaxWidth)->setVisible(pdf);
    platform::EditLabel(AdvComboBoxWysokosc)->setVisible(pdf);
    // Both panels are hidden first and the mode's own panel is shown below; in any mode other than
    // the two albums neither panel is visible.
    AdvPanelPDF->hide();
    AdvPanelZmianaRozmiaru->hide();

    // The output is named after the album when an album has just been handed over (or when the
    // name is empty); a name the user typed survives a return from the settings dialog.
    const bool nameFromAlbum = m_nameFromAlbum;
    if (Mode == exporting::ModePdfAlbum) {
        AdvPanelPDF->show();
        HTMLabelTitle->setText(Translate("KOM", "Vellumo"));
        AdvGlowButtonAction->setText(Translate("KOM", "Utwórz Vellumo"));
        AdvOfficeCheckBoxSinglePage->setText(
            Translate("KOM", "Utwórz oddzielny Vellumo dla każdego zdjęcia"));
        // The file name is replaced only when an album was handed over or the field is empty, so a
        // name typed by the user survives later activations.
        if (nameFromAlbum || AdvEditPDFFileName->text().isEmpty())
            AdvEditPDFFileName->setText(SanitizeFileName(AdvEditNazwaAlbumu->text()));
        // The flag is cleared only in the two album modes; in other modes it stays set for a later
        // activation.
        m_nameFromAlbum = false;
    } else if (Mode == exporting::ModeHtmlAlbum) {
        AdvPanelZmianaRozmiaru->show();
        HTMLabelTitle->setText(Translate("KOM", "Album HTML"));
        AdvGlowButtonAction->setText(Translate("KOM", "Utwórz Album HTML"));
        if (nameFromAlbum || AdvEditNazwaFolderu->text().isEmpty())
            AdvEditNazwaFolderu->setText(SanitizeFileName(AdvEditSkalujNazwaAlbumu->text()));
        m_nameFromAlbum = false;
    }
    // Visibility has just changed, so the enabled states are brought in line as well.
    AdvOfficeCheckBoxSinglePageClick();
}

void TFormEksport::AdvOfficeCheckBoxSinglePageClick() {
    // Customising the text only makes sense when titles or descriptions are shown.
    ButtonUstawienia->setEnabled(AdvOfficeCheckBoxPokazTytulZdjec->isChecked() ||
                                 AdvOfficeCheckBoxPokazOpisyZdjec->isChecked());
    const bool scale = AdvOfficeCheckBoxSkaluj->isChecked();
    AdvComboBoxMaxWidth->setEnabled(scale);
    AdvComboBoxWysokosc->setEnabled(scale);
    // The passwords and the key length count only for a protected file.
    AdvGroupBoxProtectionOption->setEnabled(AdvOfficeCheckBoxProtection->isChecked());
}

void TFormEksport::AdvOfficeCheckBoxWstawTytulClick() {
    // Every title placement control, and the customise button, follows the insert-titles checkbox.
    const bool on = AdvOfficeCheckBoxWstawTytul->isChecked();
    AdvOfficeCheckBoxTytulGoraZdjecia->setEnabled(on);
    Button1->setEnabled(on);
    AdvOfficeRadioButtonHTMLTytulNaZdjeciu->setEnabled(on);
    AdvOfficeRadioButtonHTMLTytulPodZdjeciem->setEnabled(on);
}

void TFormEksport::AdvEditNazwaAlbumuExit() {
    // Never overwrites a file name that is already there.
    if (AdvEditPDFFileName->text().isEmpty())
        AdvEditPDFFileName->setText(SanitizeFileName(AdvEditNazwaAlbumu->text()));
}

// ---- Buttons ----

void TFormEksport::ButtonUstawieniaClick() {
    using Settings = platform::ProgramObject<TFormUstawieniaProgramu>;
    // Without an installed settings object the button does nothing, and FormActivate does not run.
    if (!Settings::IsInstalled())
        return;
    auto &settings = Settings::Get();
    // The settings dialog opens on its page 3 and runs modally before control returns here.
    settings.SetSettingsPage(3);
    platform::Ui::Get().ShowModal(&settings);
    // Back in this dialog: it becomes active again.
    FormActivate();
}

void TFormEksport::SpeedButton1Click() {
    // Opens the folder text exactly as typed.
    platform::Ui::Get().ShellOpen(AdvDirectoryEditPDFFolder->text());
}

void TFormEksport::SpeedButton2Click() {
    // Unlike the PDF panel's button, this one adds a trailing slash before opening the folder.
    platform::Ui::Get().ShellOpen(
        platform::WithTrailingSlash(AdvDirectoryEditFolderNaSkalowanePliki->text()));
}

void TFormEksport::chooseFolder(QLineEdit *edit) {
    // An empty result means the choice was cancelled.
    const QString folder = platform::Ui::Get().ChooseFolder(QString(), edit->text());
    if (!folder.isEmpty())
        edit->setText(platform::WithTrailingSlash(folder));
}

void TFormEksport::AdvGlowButtonZamknijClick() {
    // During a run the button only requests a stop, which the runner sees through
    // Progress::AbortRequested; the dialog stays open.
    if (m_busy) {
        m_abortRequested = true;
        return;
    }
    // finish clears the flag after every run, so outside a run this normally closes the dialog as
    // rejected.
    if (!m_abortRequested)
        done(QDialog::Rejected);
}

void TFormEksport::AdvGlowButtonActionClick() {
    // A second click can arrive through ProcessEvents during a run; this guard stops it from
    // starting a nested run.
    if (m_busy)
        return;
    m_busy = true;
    m_abortRequested = false;
    AdvGlowButtonZamknij->setText(Caption(QStringLiteral("Przerwij")));
    // Saved so finish can undo the growth the progress bar caused.
    const QSize sizeBefore = size();
    // finish runs on a normal return and on an exception alike, so the dialog never stays in its
    // busy state; the exception is then rethrown to the caller.
    const auto finish = [this, sizeBefore] {
        // A stopped run still counts when it wrote files: the album tree must show them.
        if (!m_abortRequested || !m_createdFiles.isEmpty())
            Created = true;
        AdvPanelPDF->setEnabled(true);
        m_busy = false;
        m_abortRequested = false;
        AdvGlowButtonZamknij->setText(Caption(QStringLiteral("Zamknij")));
        // The progress bar grew the dialog while it was shown; its room goes with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        resize(sizeBefore);
    };
    try {
        RunExport();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- The run ----

PhotoStyle TFormEksport::currentStyle() const {
    // With no style source set, the run uses a default PhotoStyle.
    return StyleSource ? StyleSource() : PhotoStyle{};
}

exporting::ExportRequest TFormEksport::CurrentRequest() const {
    // A snapshot taken at click time; the run works on this copy, so edits made during the run do
    // not affect it. A column text that is not a number gives 0.
    exporting::ExportRequest r;
    r.Mode = Mode;
    r.PhotoFiles = PhotoFiles;
    r.PhotoTitles = PhotoTitles;
    r.PhotoDescriptions = PhotoDescriptions;
    r.TitlePagePhotos = TitlePagePhotos;
    r.AlbumDescription = AlbumDescription;
    r.CommonTitle = CommonTitle;
    r.AlbumName = AdvEditNazwaAlbumu->text();
    r.Folder = AdvDirectoryEditPDFFolder->text();
    r.FileName = AdvEditPDFFileName->text();
    const ExportOptions o = Options();
    r.Pdf = o.pdf;
    r.Html = o.html;
    r.SinglePage = AdvOfficeCheckBoxSinglePage->isChecked();
    r.Protection = AdvOfficeCheckBoxProtection->isChecked();
    r.Use128Bit = AdvOfficeCheckBoxuse128bit->isChecked();
    r.OwnerPassword = AdvEditHaslo->text();
    r.UserPassword = AdvEditUserPass->text();
    r.HtmlAlbumName = AdvEditSkalujNazwaAlbumu->text();
    r.HtmlFolder = AdvDirectoryEditFolderNaSkalowanePliki->text();
    r.HtmlFileName = AdvEditNazwaFolderu->text();
    r.HtmlColumns = AdvComboBoxLiczbaKolumn->currentText().toInt();
    r.Style = currentStyle();
    return r;
}

exporting::ExportOutcome TFormEksport::RunExport() {
    m_createdFiles.clear();
    using Drukuj = platform::ProgramObject<TFormDrukuj>;
    // The composer comes from the explicit Composer when one is set, then from the installed print
    // object, and otherwise from the dialog's own m_ownComposer.
    composer::AlbumPageComposer &pageComposer =
        Composer ? *Composer
                 : (Drukuj::IsInstalled() ? static_cast<composer::AlbumPageComposer &>(Drukuj::Get())
                                          : m_ownComposer);
    // The progress adapter and the runner live only for this call.
    Progress progress(*this);
    exporting::ExportRunner runner(pageComposer, progress);
    // RenderAhead and HtmlWriter are copied when each run starts, so changing them affects only
    // later runs.
    runner.RenderAhead = RenderAhead;
    runner.HtmlWriter = HtmlWriter;
    const exporting::ExportRequest request = CurrentRequest();
    exporting::ExportOutcome outcome;
    // Re-enables the PDF panel that Progress::Show may have disabled before the exception
    // continues upward.
    try {
        outcome = runner.Run(request);
    } catch (...) {
        AdvPanelPDF->setEnabled(true);
        throw;
    }
    AdvPanelPDF->setEnabled(true);
    // Kept for finish, which uses it to decide whether a stopped run counts as created.
    m_createdFiles = outcome.createdFiles;
    // The outcome does not say which check failed, so the file name check is repeated here to
    // decide whether focus goes to the file name edit.
    if (Mode == exporting::ModePdfAlbum && !outcome.checksPassed &&
        exporting::CheckFileName(request.FileName) != exporting::FileNameCheck::Ok)
        AdvEditPDFFileName->setFocus();
    // Moves focus to a refused password only when the earlier checks passed.
    focusRefusedPassword(request, outcome);
    return outcome;
}

void TFormEksport::focusRefusedPassword(const exporting::ExportRequest &request,
                                        const exporting::ExportOutcome &outcome) {
    // The password check comes after the file name and folder checks.
    if (Mode != exporting::ModePdfAlbum || outcome.checksPassed || !request.Protection ||
        exporting::CheckFileName(request.FileName) != exporting::FileNameCheck::Ok ||
        request.Folder.trimmed().isEmpty())
        return;
    if (!exporting::PdfPasswordAccepted(request.OwnerPassword))
        AdvEditHaslo->setFocus();
    else if (!exporting::PdfPasswordAccepted(request.UserPassword))
        AdvEditUserPass->setFocus();
}

// ---- Window events ----

bool TFormEksport::event(QEvent *event) {
    // Every activation, including a return from another window, reruns FormActivate; the output
    // name changes then only when the album flag is set or the name is empty.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFormEksport::showEvent(QShowEvent *event) {
    // Stored options are applied before FormActivate, so visibility and enabled states follow
    // them; without a store the widgets keep their current values.
    if (m_optionsStore)
        SetOptions(*m_optionsStore);
    FormActivate();
    // Only the mode's own panel is visible: fit the dialog to it.
    adjustSize();
    QDialog::showEvent(event);
}

void TFormEksport::hideEvent(QHideEvent *event) {
    // Saved on every hide, so the next show of any dialog sharing the store starts from these
    // choices.
    if (m_optionsStore)
        *m_optionsStore = Options();
    QDialog::hideEvent(event);
}

void TFormEksport::closeEvent(QCloseEvent *event) {
    // Closing from the window frame is refused during a run; the close button, which becomes a
    // stop request then, ends the run instead.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormEksport::reject() {
    // Esc while running would leave the run without its dialog.
    if (m_busy)
        return;
    QDialog::reject();
}
