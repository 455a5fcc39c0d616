#pragma once
// config.ini: every setting the program keeps between runs. Read once at the main window's first
// activation, written in full when the main window closes.
#include "photos/PhotoStyle.h"
#include "platform/ProgramGlobals.h"
#include "workspace/config/ExportOptions.h"

#include <QString>

namespace platform {
class SecretStore;
}

// What the file holds besides the program-wide values.
struct WorkspaceSettings {
    // The photo list stays in the detailed list view ([Ogolne] WidokStyleLista).
    bool WidokStyleLista = false;
    PhotoStyle Style;
    ExportOptions Export;
    // Set when the file asked for the SMTP password to be kept: the keyring may hold one, which is
    // removed when the user no longer wants it kept.
    bool KeyringMayHoldPassword = false;
    // Set by the last write when the password was to be kept and no keyring took it. The file then
    // keeps the password an older version stored there (PasswordKeptInFile) until a keyring does.
    bool KeyringRefusedPassword = false;
    bool PasswordKeptInFile = false;
    // Set by the last write when the file could not be written (the old file is kept whole): what
    // the user is told, with the file and the reason; empty after a write that succeeded.
    QString WriteFailure;
};

// The keyring entry of the SMTP password.
inline constexpr const char *kSmtpPasswordSecret = "SMTPPass";

// What the user is told when the keyring refused the password (Polish).
QString KeyringRefusalMessage(bool keptInFile);

QString DefaultMailSubject();
QString DefaultMailBody();
// Line breaks of the mail templates on one line: CR LF -> "#rn#", CR -> "#r#", LF -> "#n#".
QString EscapeMailTemplate(const QString &text);
QString UnescapeMailTemplate(const QString &text);

// read = true fills g and settings from g.ConfigFile (a missing file gives every default);
// read = false writes every key back, keeping the keys and lines the program does not write, and
// replaces the file atomically. The SMTP password never goes into the file: when g.gSMTPZapiszHaslo
// is set it goes to secrets; a password an older file holds stays there until secrets takes it.
// Never throws; returns false when the file could not be written.
bool ConfigReadWrite(bool read, ProgramGlobals &g, WorkspaceSettings &settings,
                     platform::SecretStore &secrets);
