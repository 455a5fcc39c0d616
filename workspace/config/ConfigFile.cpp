/*
 * Loads and saves the program settings in an INI file through platform::IniFile, filling
 * ProgramGlobals and WorkspaceSettings, and keeps the mail-server password in a SecretStore
 * keyring. ConfigReadWrite is the entry point. A read runs readConfig, which takes every key with
 * a default for a missing one. A write runs writeConfig, which reopens the current file,
 * overwrites the keys it owns, settles the password through storePassword, then saves and records
 * any failure text in the settings. Mail templates have their line breaks written as tokens so
 * each fits on one INI line, and exceptions from either pass become false.
 */
#include "workspace/config/ConfigFile.h"

#include "lang/WriteFailure.h"
#include "platform/FileWrite.h"
#include "platform/IniFile.h"
#include "platform/Keyring.h"

#include <QDebug>

namespace {

// Section names shared by the reader and the writer, so every key is read from the section it was
// written to.
const QString kOgolne = QStringLiteral("Ogolne");
const QString kBaza = QStringLiteral("Baza");
const QString kPoczta = QStringLiteral("Poczta");
const QString kTitle = QStringLiteral("TitleSettings");
const QString kDescription = QStringLiteral("DescriptionSettings");
const QString kSeparator = QStringLiteral("TitleSeperator");
const QString kPdf = QStringLiteral("Vellumo");
const QString kHtml = QStringLiteral("Skalowanie");

// The font style rule of the file: both flags give bold italic, one flag that style alone, and
// neither leaves the style as it was.
void readFontStyle(const platform::IniFile &ini, const QString &section, PhotoTextStyle &style) {
    // A missing flag reads as false, so with neither flag in the file the style keeps whatever
    // flags it held before the read; e.g. Bold=1 with no Italic gives bold, not italic.
    const bool bold = ini.ReadBool(section, QStringLiteral("Bold"), false);
    const bool italic = ini.ReadBool(section, QStringLiteral("Italic"), false);
    if (bold || italic) {
        style.bold = bold;
        style.italic = italic;
    }
}

void readTextStyle(const platform::IniFile &ini, const QString &section, PhotoTextStyle &style,
                   const PhotoTextStyle &defaults) {
    // Each field falls back to the given section defaults when its key is missing.
    style.fontName = ini.ReadString(section, QStringLiteral("Name"), defaults.fontName);
    style.fontSize = ini.ReadInteger(section, QStringLiteral("Size"), defaults.fontSize);
    style.fontColor = ini.ReadInteger(section, QStringLiteral("Color"), defaults.fontColor);
    style.background = ini.ReadInteger(section, QStringLiteral("ColorBG"), defaults.background);
    readFontStyle(ini, section, style);
}

void writeTextStyle(platform::IniFile &ini, const QString &section, const PhotoTextStyle &style) {
    ini.WriteString(section, QStringLiteral("Name"), style.fontName);
    ini.WriteInteger(section, QStringLiteral("Size"), style.fontSize);
    ini.WriteInteger(section, QStringLiteral("Color"), style.fontColor);
    ini.WriteInteger(section, QStringLiteral("ColorBG"), style.background);
    ini.WriteBool(section, QStringLiteral("Bold"), style.bold);
    ini.WriteBool(section, QStringLiteral("Italic"), style.italic);
}

void readConfig(ProgramGlobals &g, WorkspaceSettings &s, platform::SecretStore &secrets) {
    // The file is opened read-only, and the default-constructed PhotoStyle supplies every style
    // fallback.
    const platform::IniFile ini(g.ConfigFile);
    const PhotoStyle defaults;

    // Paths default to empty and the mail port to 587 when their keys are absent.
    g.CurrentProjectFile = ini.ReadString(kBaza, QStringLiteral("Plik"), {});
    g.SprawdzNowaWersja = ini.ReadBool(kOgolne, QStringLiteral("SprawdzNowaWersja"), true);
    g.MaxStart = ini.ReadBool(kOgolne, QStringLiteral("MaxStart"), true);
    g.BackupFolder = ini.ReadString(kBaza, QStringLiteral("BackupFolder"), {});
    g.PDFEXE = ini.ReadString(kBaza, QStringLiteral("PDFEXE"), {});
    g.PathPlikiProjektow = ini.ReadString(kBaza, QStringLiteral("PathPlikiProjektow"), {});
    g.PathAlbumyPDF = ini.ReadString(kBaza, QStringLiteral("PathAlbumyPDF"), {});
    g.PathHTML = ini.ReadString(kBaza, QStringLiteral("PathHTML"), {});
    s.WidokStyleLista = ini.ReadBool(kOgolne, QStringLiteral("WidokStyleLista"), false);
    s.Style.author = ini.ReadString(kOgolne, QStringLiteral("Autor"), defaults.author);

    g.SMTPSerwer = ini.ReadString(kPoczta, QStringLiteral("SMTPSerwer"), {});
    g.SMTPUser = ini.ReadString(kPoczta, QStringLiteral("SMTPUser"), {});
    g.SMTPPass = ini.ReadString(kPoczta, QStringLiteral("SMTPPass"), {});
    g.SMTPPort = ini.ReadInteger(kPoczta, QStringLiteral("SMTPPort"), 587);
    g.SMTPOd =
        ini.ReadString(kPoczta, QStringLiteral("SMTPOd"), QString::fromUtf8("nazwa wysyłającego e-mail"));
    g.SMTPEmail =
        ini.ReadString(kPoczta, QStringLiteral("SMTPEmail"), QStringLiteral("zwrotny adres e-mail"));
    g.gSMTPSSL = ini.ReadBool(kPoczta, QStringLiteral("gSMTPSSL"), false);
    g.gSMTPZapiszHaslo = ini.ReadBool(kPoczta, QStringLiteral("gSMTPZapiszHaslo"), false);
    g.SMTPKopiaDo = ini.ReadString(kPoczta, QStringLiteral("SMTPKopiaDo"), {});
    // Templates are unescaped first; a missing or empty key then leaves an empty string, which
    // gets the default subject or body.
    g.MailTemat = UnescapeMailTemplate(ini.ReadString(kPoczta, QStringLiteral("MailTemat"), {}));
    g.MailTresc = UnescapeMailTemplate(ini.ReadString(kPoczta, QStringLiteral("MailTresc"), {}));
    if (g.MailTemat.isEmpty())
        g.MailTemat = DefaultMailSubject();
    if (g.MailTresc.isEmpty())
        g.MailTresc = DefaultMailBody();
    // The password lives in the keyring; a password an older file still holds in the clear is
    // taken as it is and moves to the keyring at the next write.
    s.KeyringMayHoldPassword = g.gSMTPZapiszHaslo;
    // The keyring is asked only when keeping is on and the file held no password; a failed read
    // leaves the password empty without an error.
    if (g.gSMTPZapiszHaslo && g.SMTPPass.isEmpty()) {
        QString secret;
        if (secrets.Read(kSmtpPasswordSecret, secret) == platform::SecretStore::Status::Ok)
            g.SMTPPass = secret;
    }

    s.Style.separatorSize = ini.ReadInteger(kSeparator, QStringLiteral("Size"), defaults.separatorSize);
    s.Style.separatorColor = ini.ReadInteger(kSeparator, QStringLiteral("Color"), defaults.separatorColor);
    s.Style.descriptionPosition =
        ini.ReadInteger(kDescription, QStringLiteral("Position"), defaults.descriptionPosition);
    s.Style.titlePosition = ini.ReadInteger(kTitle, QStringLiteral("Position"), defaults.titlePosition);
    readTextStyle(ini, kTitle, s.Style.title, defaults.title);
    readTextStyle(ini, kDescription, s.Style.description, defaults.description);

    // A default-constructed ExportOptions supplies the fallbacks for both export sections.
    const ExportOptions d;
    PdfAlbumOptions &pdf = s.Export.pdf;
    pdf.scale = ini.ReadBool(kPdf, QStringLiteral("Scale"), d.pdf.scale);
    pdf.scaleMaxW = ini.ReadString(kPdf, QStringLiteral("ScaleMaxW"), d.pdf.scaleMaxW);
    pdf.scaleMaxH = ini.ReadString(kPdf, QStringLiteral("ScaleMaxH"), d.pdf.scaleMaxH);
    pdf.authorPosition = ini.ReadInteger(kPdf, QStringLiteral("PolozenieAutora"), d.pdf.authorPosition);
    pdf.showStartPage = ini.ReadBool(kPdf, QStringLiteral("ShowStartPage"), d.pdf.showStartPage);
    pdf.showTitles = ini.ReadBool(kPdf, QStringLiteral("PokazTytul"), d.pdf.showTitles);
    pdf.showDescriptions = ini.ReadBool(kPdf, QStringLiteral("PokazOpis"), d.pdf.showDescriptions);

    HtmlAlbumOptions &html = s.Export.html;
    html.scaleMaxW = ini.ReadString(kHtml, QStringLiteral("ScaleMaxW"), d.html.scaleMaxW);
    html.scaleMaxH = ini.ReadString(kHtml, QStringLiteral("ScaleMaxH"), d.html.scaleMaxH);
    // The key names differ from the field names; both sides of the file use the same keys, so
    // reader and writer must change together.
    html.insertTitle = ini.ReadBool(kHtml, QStringLiteral("PolozenieTytulu"), d.html.insertTitle);
    html.titleAbove = ini.ReadBool(kHtml, QStringLiteral("PolozenieTytuluGora"), d.html.titleAbove);
    html.addAuthorInfo = ini.ReadBool(kHtml, QStringLiteral("AddAutorInfo"), d.html.addAuthorInfo);
    html.frame = ini.ReadBool(kHtml, QStringLiteral("Ramka"), d.html.frame);
}

// The password to the keyring when it is to be kept (out of it when not). False when a password
// to be kept was refused by the keyring.
bool storePassword(const ProgramGlobals &g, WorkspaceSettings &s, platform::SecretStore &secrets) {
    using Status = platform::SecretStore::Status;
    // Keeping on with an empty password removes any stored entry and still succeeds, even when the
    // removal fails; a failed removal leaves KeyringMayHoldPassword set, so a later write tries
    // again.
    if (g.gSMTPZapiszHaslo) {
        if (g.SMTPPass.isEmpty()) {
            if (secrets.Remove(kSmtpPasswordSecret) == Status::Ok)
                s.KeyringMayHoldPassword = false;
            return true;
        }
        // A refused write returns false before the flag is touched, so KeyringMayHoldPassword
        // keeps its earlier value.
        if (secrets.Write(kSmtpPasswordSecret, g.SMTPPass) != Status::Ok)
            return false;
        s.KeyringMayHoldPassword = true;
    } else if (s.KeyringMayHoldPassword) {
        // Keeping off clears an entry only when one may exist, so a program that never stored a
        // password makes no keyring call.
        if (secrets.Remove(kSmtpPasswordSecret) == Status::Ok)
            s.KeyringMayHoldPassword = false;
    }
    return true;
}

bool writeConfig(const ProgramGlobals &g, WorkspaceSettings &s, platform::SecretStore &secrets) {
    // Start from the file as it is now: keys the program never writes ([Aktualizacja] Sprawdz,
    // which the update check may have changed during the run, [Baza] PathProjekty and PathPDF)
    // and lines it does not know stay.
    platform::IniFile ini(g.ConfigFile);

    // Only the keys the program owns are written; everything else read from the file is saved back
    // as it was.
    ini.WriteBool(kOgolne, QStringLiteral("SprawdzNowaWersja"), g.SprawdzNowaWersja);
    ini.WriteBool(kOgolne, QStringLiteral("MaxStart"), g.MaxStart);
    ini.WriteString(kOgolne, QStringLiteral("Autor"), s.Style.author);
    ini.WriteBool(kOgolne, QStringLiteral("WidokStyleLista"), s.WidokStyleLista);

    ini.WriteString(kBaza, QStringLiteral("Plik"), g.CurrentProjectFile);
    ini.WriteString(kBaza, QStringLiteral("BackupFolder"), g.BackupFolder);
    ini.WriteString(kBaza, QStringLiteral("PDFEXE"), g.PDFEXE);

    ini.WriteString(kPoczta, QStringLiteral("SMTPSerwer"), g.SMTPSerwer);
    ini.WriteString(kPoczta, QStringLiteral("SMTPUser"), g.SMTPUser);
    ini.WriteInteger(kPoczta, QStringLiteral("SMTPPort"), g.SMTPPort);
    ini.WriteBool(kPoczta, QStringLiteral("gSMTPSSL"), g.gSMTPSSL);
    ini.WriteBool(kPoczta, QStringLiteral("gSMTPZapiszHaslo"), g.gSMTPZapiszHaslo);

    ini.WriteString(kBaza, QStringLiteral("PathPlikiProjektow"), g.PathPlikiProjektow);
    ini.WriteString(kBaza, QStringLiteral("PathAlbumyPDF"), g.PathAlbumyPDF);
    ini.WriteString(kBaza, QStringLiteral("PathHTML"), g.PathHTML);

    const PhotoStyle &st = s.Style;
    ini.WriteInteger(kDescription, QStringLiteral("Position"), st.descriptionPosition);
    ini.WriteInteger(kTitle, QStringLiteral("Position"), st.titlePosition);
    writeTextStyle(ini, kTitle, st.title);
    writeTextStyle(ini, kDescription, st.description);

    ini.WriteInteger(kSeparator, QStringLiteral("Size"), st.separatorSize);
    ini.WriteInteger(kSeparator, QStringLiteral("Color"), st.separatorColor);

    const PdfAlbumOptions &pdf = s.Export.pdf;
    ini.WriteBool(kPdf, QStringLiteral("Scale"), pdf.scale);
    ini.WriteString(kPdf, QStringLiteral("ScaleMaxW"), pdf.scaleMaxW);
    ini.WriteString(kPdf, QStringLiteral("ScaleMaxH"), pdf.scaleMaxH);
    ini.WriteBool(kPdf, QStringLiteral("ShowStartPage"), pdf.showStartPage);
    ini.WriteInteger(kPdf, QStringLiteral("PolozenieAutora"), pdf.authorPosition);
    ini.WriteBool(kPdf, QStringLiteral("PokazTytul"), pdf.showTitles);
    ini.WriteBool(kPdf, QStringLiteral("PokazOpis"), pdf.showDescriptions);

    const HtmlAlbumOptions &html = s.Export.html;
    ini.WriteString(kHtml, QStringLiteral("ScaleMaxW"), html.scaleMaxW);
    ini.WriteString(kHtml, QStringLiteral("ScaleMaxH"), html.scaleMaxH);
    ini.WriteBool(kHtml, QStringLiteral("PolozenieTytulu"), html.insertTitle);
    ini.WriteBool(kHtml, QStringLiteral("PolozenieTytuluGora"), html.titleAbove);
    ini.WriteBool(kHtml, QStringLiteral("AddAutorInfo"), html.addAuthorInfo);
    ini.WriteBool(kHtml, QStringLiteral("Ramka"), html.frame);

    // Never in the clear: the file keeps an empty value, the keyring the password. A password an
    // older version stored in the file stays there until a keyring has taken it.
    const QString storedPassword = ini.ReadString(kPoczta, QStringLiteral("SMTPPass"), {});
    // storedPassword is the value already in the file, read before SMTPPass is rewritten. A
    // keyring that accepted leaves the file empty; a refusal keeps an old file password; a refusal
    // with no file password leaves it empty, with the password only in memory.
    const bool keyringRefused = !storePassword(g, s, secrets);
    s.KeyringRefusedPassword = keyringRefused;
    // This pair is what KeyringRefusalMessage chooses its second paragraph by.
    s.PasswordKeptInFile = keyringRefused && !storedPassword.isEmpty();
    ini.WriteString(kPoczta, QStringLiteral("SMTPPass"), s.PasswordKeptInFile ? storedPassword : QString());
    ini.WriteString(kPoczta, QStringLiteral("SMTPOd"), g.SMTPOd);
    ini.WriteString(kPoczta, QStringLiteral("SMTPEmail"), g.SMTPEmail);
    ini.WriteString(kPoczta, QStringLiteral("SMTPKopiaDo"), g.SMTPKopiaDo);
    // Templates are escaped so CR and LF do not split the INI line.
    ini.WriteString(kPoczta, QStringLiteral("MailTemat"), EscapeMailTemplate(g.MailTemat));
    ini.WriteString(kPoczta, QStringLiteral("MailTresc"), EscapeMailTemplate(g.MailTresc));

    // The failure record starts out naming the configuration file, and the message stays empty on
    // success, so callers can test WriteFailure with isEmpty.
    platform::FileWriteError failure({}, g.ConfigFile, 0);
    const bool saved = ini.Save(&failure);
    s.WriteFailure = saved ? QString() : WriteFailureMessage(failure);
    if (!saved)
        qWarning("The configuration file %s could not be written.", qPrintable(g.ConfigFile));
    return saved;
}

} // namespace

// The first sentence is fixed and the second paragraph is chosen by keptInFile, matching the
// PasswordKeptInFile that writeConfig sets.
QString KeyringRefusalMessage(bool keptInFile) {
    QString text = QString::fromUtf8("Nie można zapisać hasła do serwera poczty w systemowym magazynie haseł "
                                     "(magazyn haseł jest niedostępny).");
    text += keptInFile
                ? QString::fromUtf8("\n\nHasło zapisane wcześniej w pliku konfiguracyjnym pozostaje w nim, "
                                    "dopóki magazyn haseł nie będzie dostępny.")
                : QString::fromUtf8("\n\nHasło jest pamiętane tylko do zamknięcia programu.");
    return text;
}

QString DefaultMailSubject() {
    // Both defaults carry the {name} placeholder, and the body uses CR LF breaks, which
    // EscapeMailTemplate turns into #rn# tokens.
    return QStringLiteral("Album: {name}");
}

QString DefaultMailBody() {
    return QString::fromUtf8("Witam,\r\n\r\nW załączeniu przesyłam album: {name}.\r\n\r\nPozdrawiam,\r\n"
                             "(zmień domyślną treść stopki na formularzu Ustawienia programu)");
}

QString EscapeMailTemplate(const QString &text) {
    // The pair is replaced first, so CR LF becomes one #rn# token rather than #r# and #n#; e.g.
    // "a" CR LF "b" LF "c" becomes "a#rn#b#n#c".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("#rn#"));
    t.replace(QStringLiteral("\r"), QStringLiteral("#r#"));
    t.replace(QStringLiteral("\n"), QStringLiteral("#n#"));
    return t;
}

QString UnescapeMailTemplate(const QString &text) {
    // The order mirrors escaping, with #rn# first; e.g. "x#r#y" becomes "x", CR, "y", and escaped
    // text comes back as it was.
    QString t = text;
    t.replace(QStringLiteral("#rn#"), QStringLiteral("\r\n"));
    t.replace(QStringLiteral("#r#"), QStringLiteral("\r"));
    t.replace(QStringLiteral("#n#"), QStringLiteral("\n"));
    return t;
}

bool ConfigReadWrite(bool read, ProgramGlobals &g, WorkspaceSettings &settings,
                     platform::SecretStore &secrets) {
    // A read returns true unless it throws, and a write returns whether the file was saved; only
    // std::exception is caught.
    try {
        if (read) {
            readConfig(g, settings, secrets);
            return true;
        }
        return writeConfig(g, settings, secrets);
    } catch (const std::exception &e) {
        // Configuration errors stop the pass silently; what was done stays.
        qWarning("Configuration file: %s", e.what());
        return false;
    }
}
