#pragma once
// The program's folders, computed and created once at the main window's first activation.
#include "platform/ProgramGlobals.h"
#include "workspace/config/ConfigFile.h"

#include <QString>

namespace platform {
class SecretStore;
}

struct FolderSetup {
    QString ThumbnailFolder; // SettingsFolder + "miniatury/", for the thumbnail cache
    QString ConfigFileCopy;  // the main window's own copy of ConfigFile (the version-1.0 import opens it)
};

// Sets the short date format, computes the program-wide folders, creates them, reads config.ini
// into g and settings, and gives the projects and PDF albums folders their defaults.
// Folder creation failures are ignored; a TempFolder that cannot be made falls back to
// AppDocumentsFolder.
FolderSetup InitFolders(ProgramGlobals &g, WorkspaceSettings &settings, platform::SecretStore &secrets);
