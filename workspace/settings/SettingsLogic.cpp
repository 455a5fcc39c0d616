/*
 * Holds the widget-free half of the settings dialog. OnShow copies the program-wide globals into
 * Controls and, from the page mode, decides which tabs are visible and which one is active. Zapisz
 * checks the port, then writes Controls back into the globals and turns each folder edit into a
 * path that ends with a slash. SetAlbumInfo switches the mode to the album-information page, and
 * the mode stays there until SetSettingsPage changes it. The style buttons change whichever
 * PhotoStyle store is set, using the Ui's font and colour pickers.
 */
#include "workspace/settings/SettingsLogic.h"

#include "platform/CommonHelpers.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/album/LangText.h"

#include <QFont>

namespace settings {
namespace {
using workspace::Tr;

// Returns a reference, so the callers' changes land in the store itself.
PhotoTextStyle &textStyle(PhotoStyle &s, bool title) {
    return title ? s.title : s.description;
}

bool chooseColor(TColor &target) {
    const auto c = platform::Ui::Get().ChooseColor(TColorToQColor(target));
    // On cancel the target is left as it was and false is returned.
    if (!c)
        return false;
    target = QColorToTColor(*c);
    return true;
}
} // namespace

SettingsLogic::SettingsLogic() = default;

void SettingsLogic::SetAlbumInfo(const QString &name, const QString &description,
                                 const QString &commonTitle) {
    AlbumInfo.NazwaAlbumu = name;
    QString text = description;
    // Example: "a\nb" becomes "a\r\nb". "a\r\nb\nc" already holds CR LF, so it is kept as given,
    // and an existing CR LF never becomes "\r\r\n".
    if (!text.contains(QLatin1String("\r\n")))
        text.replace('\n', QLatin1String("\r\n"));
    AlbumInfo.Opis = text;
    AlbumInfo.WspolnyTytul = commonTitle;
    // The mode persists after this call, so showing the general page later needs SetSettingsPage
    // again (RunProgramSettings does this).
    m_pageMode = PageAlbumInfo;
}

ShowState SettingsLogic::OnShow() {
    const ProgramGlobals &g = G();
    Controls.SprUpdate = g.SprawdzNowaWersja;
    Controls.MaxStart = g.MaxStart;
    Controls.PlikPDF = g.PDFEXE;
    Controls.SMTPSerwer = g.SMTPSerwer;
    Controls.SMTPUser = g.SMTPUser;
    Controls.SMTPPass = g.SMTPPass;
    Controls.SMTPPort = QString::number(g.SMTPPort);
    // Remembered so that Zapisz can tell whether the user edited the port text.
    m_portShown = Controls.SMTPPort;
    Controls.SMTPOd = g.SMTPOd;
    Controls.SMTPEmail = g.SMTPEmail;
    Controls.KopiaDo = g.SMTPKopiaDo;
    Controls.SSL = g.gSMTPSSL;
    Controls.ZapiszHaslo = g.gSMTPZapiszHaslo;
    Controls.MailTytul = g.MailTemat;
    Controls.MemoBody = g.MailTresc;
    Controls.FolderNaProjekty = g.PathPlikiProjektow;
    Controls.FolderNaPlikiPDF = g.PathAlbumyPDF;
    Controls.FolderNaPlikiHTML = g.PathHTML;

    ShowState s;
    const bool albumInfo = m_pageMode == PageAlbumInfo;
    for (int i = 0; i < TabCount; ++i)
        s.TabVisible[static_cast<size_t>(i)] = (i == TabAlbumInfo) == albumInfo;
    s.Caption = Tr("FormUstawieniaProgramu", "Ustawienia programu");
    switch (m_pageMode) {
    case PageEmail:
        s.ActiveTab = TabOdtwarzanie;
        break;
    case PageAppearance:
        s.ActiveTab = TabImage;
        break;
    case PageAlbumInfo:
        s.Caption = Tr("FormUstawieniaProgramu", "Właściwości albumu"); // what the menu command says
        s.ActiveTab = TabAlbumInfo;
        break;
    // Covers PageGeneral and any mode value outside the enum.
    default:
        s.ActiveTab = TabKopia;
        break;
    }
    return s;
}

QString SettingsLogic::FolderFromEdit(const QString &text) {
    // An empty edit means "no folder", not the root folder.
    if (text.isEmpty())
        return {};
    // Example: "/home/a" becomes "/home/a/" before it is passed through CollapseDoubleBackslashes.
    return CollapseDoubleBackslashes(text + "/");
}

bool SettingsLogic::Zapisz() {
    bool portOk = false;
    const int port = Controls.SMTPPort.trimmed().toInt(&portOk);
    // Text that is empty or not a number fails toInt; "0" and "70000" fail the range check, and "
    // 25 " passes after trimming.
    portOk = portOk && port >= 1 && port <= 65535;
    // A port the user typed must be a real one; the value copied in and left alone stays as it was.
    if (!portOk && Controls.SMTPPort != m_portShown) {
        platform::Ui::Get().Message(Tr("KOM", "Numer portu musi być liczbą od 1 do 65535."), QString());
        return false;
    }

    ProgramGlobals &g = G();
    g.SprawdzNowaWersja = Controls.SprUpdate;
    g.MaxStart = Controls.MaxStart;
    g.PDFEXE = Controls.PlikPDF;
    g.SMTPSerwer = Controls.SMTPSerwer;
    g.SMTPUser = Controls.SMTPUser;
    g.SMTPPass = Controls.SMTPPass;
    // The stored port changes only when the text was a valid port.
    if (portOk)
        g.SMTPPort = port;
    g.SMTPOd = Controls.SMTPOd;
    g.SMTPEmail = Controls.SMTPEmail;
    g.gSMTPSSL = Controls.SSL;
    g.gSMTPZapiszHaslo = Controls.ZapiszHaslo;
    g.SMTPKopiaDo = Controls.KopiaDo;
    g.MailTemat = Controls.MailTytul;
    g.MailTresc = Controls.MemoBody;
    g.PathPlikiProjektow = FolderFromEdit(Controls.FolderNaProjekty);
    g.PathAlbumyPDF = FolderFromEdit(Controls.FolderNaPlikiPDF);
    g.PathHTML = FolderFromEdit(Controls.FolderNaPlikiHTML);
    return true;
}

bool SettingsLogic::ChooseFont(bool title) {
    PhotoTextStyle &t = textStyle(Style(), title);
    QFont initial(t.fontName);
    // A size of zero or less keeps QFont's default point size.
    if (t.fontSize > 0)
        initial.setPointSize(t.fontSize);
    initial.setBold(t.bold);
    initial.setItalic(t.italic);
    const auto chosen = platform::Ui::Get().ChooseFont(initial);
    if (!chosen)
        return false;
    t.fontName = chosen->family();
    // QFont reports pointSize -1 for a font sized in pixels, so the old size is kept in that case.
    if (chosen->pointSize() > 0)
        t.fontSize = chosen->pointSize();
    t.bold = chosen->bold();
    t.italic = chosen->italic();
    return true;
}

bool SettingsLogic::ChooseBackground(bool title) {
    return chooseColor(textStyle(Style(), title).background);
}

bool SettingsLogic::ChooseFontColor(bool title) {
    return chooseColor(textStyle(Style(), title).fontColor);
}

bool SettingsLogic::ChooseSeparatorColor() {
    return chooseColor(Style().separatorColor);
}

bool SettingsLogic::SeparatorPlus() {
    // The size moves in steps of 2 between 2 and 10. Example: 8 goes to 10, and at 10 nothing
    // changes and false is returned.
    if (Style().separatorSize >= 10)
        return false;
    Style().separatorSize += 2;
    return true;
}

bool SettingsLogic::SeparatorMinus() {
    if (Style().separatorSize <= 2)
        return false;
    Style().separatorSize -= 2;
    return true;
}

bool SettingsLogic::BrowseFolder(QString &edit) {
    const QString chosen = platform::Ui::Get().ChooseFolder(QStringLiteral("Wybierz folder"), edit);
    // An empty result (the user cancelled) leaves the edit text unchanged.
    if (chosen.isEmpty())
        return false;
    edit = chosen;
    return true;
}

} // namespace settings
