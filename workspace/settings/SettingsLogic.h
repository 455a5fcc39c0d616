#pragma once
// What the settings dialog does, without its widgets: the page modes, copying the program-wide
// settings into the controls and back ("Zapisz"), the album-information page, and the photo
// style, whose store the dialog itself is.
#include "photos/PhotoStyle.h"

#include <QString>

#include <array>

namespace settings {

enum PageModeValue : int { PageGeneral = 1, PageEmail = 2, PageAppearance = 3, PageAlbumInfo = 4 };
// The tabs of the page control, in order.
enum TabIndex : int { TabKopia = 0, TabOdtwarzanie = 1, TabSzablon = 2, TabImage = 3, TabAlbumInfo = 4 };
inline constexpr int TabCount = 5;

// What the general, e-mail and template controls hold.
struct SettingsControls {
    bool SprUpdate = true;     // AdvOfficeCheckBoxSprUpdate
    bool MaxStart = true;      // AdvOfficeCheckBoxMaxStart
    QString PlikPDF;           // AdvFileNameEditPlikPDF (hidden)
    QString SMTPSerwer;        // AdvEditSMTPSerwer
    QString SMTPPort;          // AdvEditSMTPPort, as typed
    QString SMTPUser;          // AdvEditSMTPUser
    QString SMTPPass;          // AdvEditSMTPPass
    QString SMTPOd;            // AdvEditSMTPOd
    QString SMTPEmail;         // AdvEditSMTPEmail
    QString KopiaDo;           // AdvEditKopiaDo
    bool SSL = false;          // AdvOfficeCheckBoxSSL
    bool ZapiszHaslo = false;  // AdvOfficeCheckBoxZapiszHaslo
    QString MailTytul;         // AdvEditMailTytul
    QString MemoBody;          // MemoBody
    QString FolderNaProjekty;  // AdvDirectoryEditFolderNaProjekty
    QString FolderNaPlikiPDF;  // AdvDirectoryEditFolderNaPlikiPDF
    QString FolderNaPlikiHTML; // AdvDirectoryEditFolderNaPlikiHTML (hidden)
    bool operator==(const SettingsControls &) const = default;
};

// The album-information page.
struct AlbumInfoControls {
    QString NazwaAlbumu;  // AdvEditNazwaAlbumu
    QString Opis;         // MemoOpis, line breaks as CR LF
    QString WspolnyTytul; // AdvEditWspolnyTytul
    QString PlikProjektu; // AdvEditPlikProjektu, read-only
};

// How the dialog looks when shown.
struct ShowState {
    std::array<bool, TabCount> TabVisible{};
    int ActiveTab = TabKopia;
    QString Caption;
};

class SettingsLogic {
public:
    SettingsLogic();

    int PageMode() const { return m_pageMode; }
    void SetSettingsPage(int mode) { m_pageMode = mode; }
    // Fills the album-information page and selects it. A description without CR LF gets its
    // bare line feeds turned into CR LF first.
    void SetAlbumInfo(const QString &name, const QString &description, const QString &commonTitle);

    // Run when the dialog is shown: copies the program-wide settings into the controls.
    // The author, the appearance and the album-information page are left as they are.
    ShowState OnShow();
    // "Zapisz": copies the controls back. False (with a message) keeps the dialog open.
    bool Zapisz();

    SettingsControls Controls;
    AlbumInfoControls AlbumInfo;

    // The photo style. The dialog is its store unless another store is given.
    PhotoStyle &Style() { return *m_style; }
    const PhotoStyle &Style() const { return *m_style; }
    void SetStyleStore(PhotoStyle *store) { m_style = store ? store : &m_ownStyle; }

    // Style buttons; each acts at once on the store and returns whether it changed it.
    bool ChooseFont(bool title);
    bool ChooseBackground(bool title);
    bool ChooseFontColor(bool title);
    bool ChooseSeparatorColor();
    bool SeparatorPlus();
    bool SeparatorMinus();

    // A folder edit's browse button: "Wybierz folder". True when a folder was chosen.
    static bool BrowseFolder(QString &edit);
    // The folder value an edit's text gives: empty stays empty, otherwise it ends with '/'.
    static QString FolderFromEdit(const QString &text);

private:
    int m_pageMode = PageGeneral;
    QString m_portShown; // the port text copied in, kept when left unchanged
    PhotoStyle m_ownStyle;
    PhotoStyle *m_style = &m_ownStyle;
};

} // namespace settings
