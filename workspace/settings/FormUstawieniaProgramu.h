#pragma once
// The settings dialog "Ustawienia programu": a thin shell over SettingsLogic. Created once at
// start and reused; its photo style (Style()) is the store the album output reads.
#include "workspace/settings/SettingsLogic.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFormUstawieniaProgramu : public QDialog {
    Q_OBJECT
public:
    explicit TFormUstawieniaProgramu(QWidget *parent = nullptr);

    settings::SettingsLogic &Logic() { return m_logic; }
    PhotoStyle &Style() { return m_logic.Style(); }

    void SetSettingsPage(int mode) { m_logic.SetSettingsPage(mode); }
    void SetAlbumInfo(const QString &name, const QString &description, const QString &commonTitle);
    // The caller fills the read-only project file edit of the album-information page.
    void SetProjectFile(const QString &path);

    // Shows the style store in the appearance controls again (after it was changed from outside,
    // for instance by reading the configuration file).
    void RefreshStyleControls();

    // Widgets, for the caption table and for tests.
    QTabWidget *PageControl = nullptr;
    QLineEdit *AdvDirectoryEditFolderNaProjekty = nullptr;
    QLineEdit *AdvDirectoryEditFolderNaPlikiPDF = nullptr;
    QLineEdit *AdvDirectoryEditFolderNaPlikiHTML = nullptr;
    QLineEdit *AdvEditAutorZdjec = nullptr;
    QCheckBox *AdvOfficeCheckBoxSprUpdate = nullptr;
    QCheckBox *AdvOfficeCheckBoxMaxStart = nullptr;
    QLineEdit *AdvFileNameEditPlikPDF = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *AdvEditSMTPSerwer = nullptr;
    QLineEdit *AdvEditSMTPPort = nullptr;
    QLineEdit *AdvEditSMTPUser = nullptr;
    QLineEdit *AdvEditSMTPPass = nullptr;
    QLineEdit *AdvEditSMTPOd = nullptr;
    QLineEdit *AdvEditSMTPEmail = nullptr;
    QLineEdit *AdvEditKopiaDo = nullptr;
    QCheckBox *AdvOfficeCheckBoxSSL = nullptr;
    QCheckBox *AdvOfficeCheckBoxZapiszHaslo = nullptr;
    QLineEdit *AdvEditMailTytul = nullptr;
    QPlainTextEdit *MemoBody = nullptr;
    QLabel *PanelTytul = nullptr;
    QLabel *PanelOpis = nullptr;
    QFrame *PanelKolorLinia = nullptr;
    QComboBox *AdvComboBoxPolozenieTytulu = nullptr;
    QComboBox *AdvComboBoxPolozenieOpisu = nullptr;
    QLineEdit *AdvEditNazwaAlbumu = nullptr;
    QPlainTextEdit *MemoOpis = nullptr;
    QLineEdit *AdvEditWspolnyTytul = nullptr;
    QLineEdit *AdvEditPlikProjektu = nullptr;
    QPushButton *Button1 = nullptr; // "Zapisz"
    QPushButton *Button2 = nullptr; // "Zamknij"
    QPushButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr;
    QPushButton *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr,
                *Button11 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void controlsToWidgets();
    void widgetsToControls();
    void Button1Click();

    settings::SettingsLogic m_logic;
    QList<QWidget *> m_pages; // every tab page, in order, shown or not
};
