#pragma once
// The values every part of the program shares: folders, settings, the version, the open project.
// One instance, built by main() (see platform/ProgramObject.h); reach it through G().
#include "platform/ProgramObject.h"

#include <QString>

class _DA_Baza;

struct ProgramGlobals {
    // Folders; each ends with '/' once the main window's first activation has set it.
    QString ProgramFolder;
    QString SettingsFolder;
    QString ConfigFile;
    QString AppDocumentsFolder;
    QString DocumentsFolder;
    QString TempFolder;
    QString BackupFolder;
    QString PDFEXE;
    // E-mail settings.
    QString SMTPSerwer;
    QString SMTPUser;
    QString SMTPPass;
    QString SMTPOd;
    QString SMTPEmail;
    QString SMTPKopiaDo;
    QString MailTemat;
    QString MailTresc;
    QString ProgramVersion;
    QString CurrentProjectFile;
    QString PathPlikiProjektow;
    QString PathAlbumyPDF;
    QString PathHTML;
    int SMTPPort = 0;
    bool gSMTPZapiszHaslo = false;
    bool gSMTPSSL = false;
    bool SprawdzNowaWersja = true;
    bool MaxStart = true;
    // The active archive root; null until the main window's first activation.
    _DA_Baza *pBaza = nullptr;
};

inline ProgramGlobals &G() { return platform::ProgramObject<ProgramGlobals>::Get(); }
