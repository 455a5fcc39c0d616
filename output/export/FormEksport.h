#pragma once
// The export dialog: the album handed over by the main window, the PDF album panel (file, title
// page, photo texts, scaling, protection) and the HTML album panel; the action button runs the
// export. A thin shell over ExportRunner: the widgets only hold the settings and show progress.
#include "output/composer/PageComposer.h"
#include "output/export/ExportRequest.h"
#include "output/export/ExportRunner.h"
#include "photos/PhotoStyle.h"
#include "workspace/config/ExportOptions.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFormEksport : public QDialog {
    Q_OBJECT
public:
    explicit TFormEksport(QWidget *parent = nullptr);
    ~TFormEksport() override;

    // ---- Filled by the caller before ShowModal, read afterwards ----
    QStringList PhotoFiles;
    QStringList PhotoTitles;
    QStringList PhotoDescriptions;
    QStringList TitlePagePhotos;
    int Mode = exporting::ModePdfAlbum;
    QString AlbumDescription;
    QString CommonTitle;
    bool Created = false; // a run ended without an abort, or wrote files before it was stopped

    // A new album was handed over: the next activation names the output after it.
    void AlbumHandedOver();

    // The files written by the last run.
    const QStringList &CreatedFiles() const { return m_createdFiles; }

    // The options the configuration file keeps. With a store set, the dialog shows the store's
    // values when it is shown and writes its controls back when it is hidden.
    ExportOptions Options() const;
    void SetOptions(const ExportOptions &options);
    void SetOptionsStore(ExportOptions *store) { m_optionsStore = store; }

    // Where the page composer's style comes from (default: the settings dialog's style).
    std::function<PhotoStyle()> StyleSource;
    // The page composer the runs use (default: FormDrukuj, else one of the dialog's own).
    composer::AlbumPageComposer *Composer = nullptr;
    // The HTML album writer (mode 5), installed by the HTML album's own code.
    exporting::HtmlAlbumWriter HtmlWriter;
    // Photos rendered ahead on worker threads.
    bool RenderAhead = true;

    // The request the action button would run now.
    exporting::ExportRequest CurrentRequest() const;

    bool Busy() const { return m_busy; }
    bool AbortRequested() const { return m_abortRequested; }

    // ---- Controls ----
    QLabel *HTMLabelTitle = nullptr;
    QPushButton *AdvGlowButtonAction = nullptr;
    QPushButton *AdvGlowButtonZamknij = nullptr;
    QPushButton *AdvGlowButtonUtworzWyslij = nullptr; // hidden and disabled

    QFrame *AdvPanelPDF = nullptr;
    QLineEdit *AdvEditNazwaAlbumu = nullptr;
    QLineEdit *AdvEditPDFFileName = nullptr;
    QLineEdit *AdvDirectoryEditPDFFolder = nullptr;
    QToolButton *AdvDirectoryEditPDFFolderButton = nullptr; // the edit's folder dialog
    QToolButton *SpeedButton1 = nullptr;
    QCheckBox *AdvOfficeCheckBoxStronaStartowa = nullptr;
    QCheckBox *AdvOfficeCheckBoxPokazTytulZdjec = nullptr;
    QCheckBox *AdvOfficeCheckBoxPokazOpisyZdjec = nullptr;
    QPushButton *ButtonUstawienia = nullptr;
    QComboBox *AdvComboBoxPDFPolozenieAutora = nullptr;
    QCheckBox *AdvOfficeCheckBoxSkaluj = nullptr;
    QComboBox *AdvComboBoxMaxWidth = nullptr;
    QComboBox *AdvComboBoxWysokosc = nullptr;
    QCheckBox *AdvOfficeCheckBoxSinglePage = nullptr;
    QCheckBox *AdvOfficeCheckBoxProtection = nullptr;
    QGroupBox *AdvGroupBoxProtectionOption = nullptr;
    QLineEdit *AdvEditHaslo = nullptr;
    QLineEdit *AdvEditUserPass = nullptr;
    QCheckBox *AdvOfficeCheckBoxuse128bit = nullptr;
    QCheckBox *AdvOfficeCheckBox1 = nullptr; // permission boxes that nothing reads: hidden
    QCheckBox *AdvOfficeCheckBox2 = nullptr;
    QCheckBox *AdvOfficeCheckBox3 = nullptr;
    QProgressBar *AdvProgress1 = nullptr;

    QFrame *AdvPanelZmianaRozmiaru = nullptr;
    QLineEdit *AdvEditSkalujNazwaAlbumu = nullptr;
    QLineEdit *AdvEditNazwaFolderu = nullptr;
    QLineEdit *AdvDirectoryEditFolderNaSkalowanePliki = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QComboBox *AdvComboBoxskalujSzerokosc = nullptr;
    QComboBox *AdvComboBoxskalujWysokosc = nullptr;
    QCheckBox *AdvOfficeCheckBoxWstawTytul = nullptr;
    QRadioButton *AdvOfficeRadioButtonHTMLTytulNaZdjeciu = nullptr;
    QRadioButton *AdvOfficeRadioButtonHTMLTytulPodZdjeciem = nullptr;
    QCheckBox *AdvOfficeCheckBoxTytulGoraZdjecia = nullptr;
    QPushButton *Button1 = nullptr;
    QCheckBox *AdvOfficeCheckBoxRamkaNaOkoloZdjec = nullptr;
    QCheckBox *AdvOfficeCheckBoxDolaczInfoOAutorze = nullptr;
    QComboBox *AdvComboBoxLiczbaKolumn = nullptr;
    QProgressBar *AdvProgressSkaluj = nullptr;

public slots:
    void FormActivate();
    void AdvOfficeCheckBoxSinglePageClick();
    void AdvGlowButtonActionClick();
    void AdvGlowButtonZamknijClick();
    void AdvEditNazwaAlbumuExit();
    void ButtonUstawieniaClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void AdvOfficeCheckBoxWstawTytulClick();
    void Button2Click() { m_abortRequested = true; }

public:
    // Validates and runs the current Mode; the outcome of the last run.
    exporting::ExportOutcome RunExport();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    class Progress;
    void build();
    QWidget *buildPdfPanel();
    QWidget *buildHtmlPanel();
    void chooseFolder(QLineEdit *edit);
    PhotoStyle currentStyle() const;
    // After a run the checks stopped: the focus goes to the password field they refused.
    void focusRefusedPassword(const exporting::ExportRequest &request,
                              const exporting::ExportOutcome &outcome);

    bool m_busy = false;
    bool m_abortRequested = false;
    bool m_nameFromAlbum = true;
    QStringList m_createdFiles;
    ExportOptions *m_optionsStore = nullptr;
    composer::AlbumPageComposer m_ownComposer; // where no FormDrukuj exists
};
