/*
 * Fills the program-wide folder paths in g, creates the folders, then reads config.ini and gives
 * the projects and PDF albums folders a default only when the file left them empty. Reading comes
 * after creation and before the defaults, so stored folders win and the defaults fill only what is
 * missing.
 */
#include "workspace/config/Folders.h"

#include "lang/Lang_admin.h"
#include "platform/DateFormat.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

FolderSetup InitFolders(ProgramGlobals &g, WorkspaceSettings &settings, platform::SecretStore &secrets) {
    FolderSetup out;
    platform::SetShortDateFormat('-', QStringLiteral("dd/mm/yyyy"));

    g.ProgramFolder = platform::ProgramFolderPath();
    g.TempFolder = platform::TempFolderPath();
    g.SettingsFolder = platform::SettingsFolderPath();
    g.ConfigFile = g.SettingsFolder + QStringLiteral("config.ini");
    out.ConfigFileCopy = g.ConfigFile;
    out.ThumbnailFolder = g.SettingsFolder + QStringLiteral("miniatury/");

    g.DocumentsFolder = platform::DocumentsFolderPath();
    // Still the built-in "PL" here: the language is chosen after the folders.
    g.AppDocumentsFolder = platform::JoinPath(g.DocumentsFolder, Translate("KOM", "Vellumo")) + '/';

    // Scans, rotation copies and mail archives hold the user's photos: a private folder.
    if (!platform::EnsurePrivateFolder(g.TempFolder) && !QFileInfo(g.TempFolder).isDir())
        g.TempFolder = g.AppDocumentsFolder;

    // Results are ignored: a settings folder that cannot be made only means config.ini is absent,
    // and reading then gives every default.
    platform::EnsurePrivateFolder(g.SettingsFolder);
    QDir().mkpath(g.AppDocumentsFolder);
    platform::EnsurePrivateFolder(out.ThumbnailFolder);

    // Both folders are created below even when their paths came from the file, so a stored folder
    // deleted since the last run is made again.
    ConfigReadWrite(true, g, settings, secrets);

    if (g.PathPlikiProjektow.isEmpty())
        g.PathPlikiProjektow =
            g.AppDocumentsFolder + Translate("KOM", QString::fromUtf8("Projekty Albumów")) + '/';
    if (g.PathAlbumyPDF.isEmpty())
        g.PathAlbumyPDF = g.AppDocumentsFolder + Translate("KOM", "Albumy PDF") + '/';
    QDir().mkpath(g.PathPlikiProjektow);
    QDir().mkpath(g.PathAlbumyPDF);
    return out;
}
