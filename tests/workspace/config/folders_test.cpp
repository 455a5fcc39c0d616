/*
 * Tests InitFolders, which derives the settings, thumbnail, temp and documents folders from HOME
 * and the XDG variables, creates them and reads the configuration into the globals and settings.
 * The fixture points these variables at a fresh home with a Dokumenty folder. EnvOverride is
 * declared first, so it is destroyed last and restores the environment after ProgramState is gone.
 * The cases check the paths on first start, folders taken from an existing file, and the fallbacks
 * when the temp or documents folder cannot be used.
 */
#include "workspace/config/Folders.h"

#include "ConfigTestSupport.h"
#include "TestSupport.h"
#include "platform/DateFormat.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// rwx for the owner only, 0700.
constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QFileDevice::Permissions modeOf(const QString &path) {
    // QFileInfo also reports the current user's own bits, so the mask keeps only owner, group and
    // other.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = testsupport::TestDir();
        UseFreshHome(env, home);
        QDir().mkpath(home + "Dokumenty");
    }
    ProgramGlobals &g() { return state.globals; }

    EnvOverride env;
    QString home;
    ProgramState state;
    WorkspaceSettings settings;
};

TEST_F(FoldersTest, FirstStartWithEmptyHome) {
    const FolderSetup f = InitFolders(g(), settings, state.secrets);
    const QString settingsFolder = home + ".config/qorvix/Vellumo/";
    EXPECT_EQ(g().SettingsFolder, settingsFolder);
    EXPECT_EQ(g().ConfigFile, settingsFolder + "config.ini");
    EXPECT_EQ(f.ConfigFileCopy, g().ConfigFile);
    EXPECT_EQ(f.ThumbnailFolder, settingsFolder + "miniatury/");
    EXPECT_EQ(g().DocumentsFolder, home + "Dokumenty/");
    EXPECT_EQ(g().AppDocumentsFolder, home + "Dokumenty/Vellumo/");
    EXPECT_EQ(g().TempFolder, home + ".cache/qorvix/Vellumo/Temp/");
    EXPECT_EQ(g().ProgramFolder, platform::ProgramFolderPath());
    EXPECT_EQ(g().PathPlikiProjektow, home + QString::fromUtf8("Dokumenty/Vellumo/Projekty Albumów/"));
    EXPECT_EQ(g().PathAlbumyPDF, home + "Dokumenty/Vellumo/Albumy PDF/");
    // No HTML folder is set by default, and none is created.
    EXPECT_EQ(g().PathHTML, "");

    for (const QString &folder : {g().SettingsFolder, f.ThumbnailFolder, g().TempFolder,
                                  g().AppDocumentsFolder, g().PathPlikiProjektow, g().PathAlbumyPDF})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(modeOf(g().SettingsFolder), kPrivate);
    EXPECT_EQ(modeOf(f.ThumbnailFolder), kPrivate);
    EXPECT_EQ(modeOf(g().TempFolder), kPrivate);
    EXPECT_FALSE(QFileInfo::exists(g().ConfigFile)); // read only; written at close
    // Defaults of the settings.
    EXPECT_EQ(g().SMTPPort, 587);
    EXPECT_EQ(g().MailTemat, "Album: {name}");

    // Day, month and year with zero padding: 5 March 2024 gives "05-03-2024".
    EXPECT_EQ(platform::FormatShortDate(QDate(2024, 3, 5)), "05-03-2024");
}

TEST_F(FoldersTest, FoldersFromTheConfigurationAreKeptAndCreated) {
    const QString settingsFolder = home + ".config/qorvix/Vellumo/";
    QDir().mkpath(settingsFolder);
    const QString projects = home + "moje/projekty/";
    WriteFileBytes(settingsFolder + "config.ini",
                   ("[Baza]\nPathPlikiProjektow=" + projects + "\nPathHTML=/nie/tworzony/\n").toUtf8());
    // The configured projects folder is created, while PathHTML is taken as it stands without
    // being created. PathAlbumyPDF, absent from the file, gets its default.
    InitFolders(g(), settings, state.secrets);
    EXPECT_EQ(g().PathPlikiProjektow, projects);
    EXPECT_TRUE(QFileInfo(projects).isDir());
    EXPECT_EQ(g().PathAlbumyPDF, home + "Dokumenty/Vellumo/Albumy PDF/");
    EXPECT_EQ(g().PathHTML, "/nie/tworzony/");
    EXPECT_FALSE(QFileInfo::exists("/nie/tworzony/"));
}

TEST_F(FoldersTest, TempFolderThatCannotBeMadeFallsBackToDocuments) {
    // The cache folder is a plain file, so nothing can be created below it.
    WriteFileBytes(home + "cache-file", "x");
    // Set a second time; EnvOverride still restores the value from before SetUp.
    env.Set("XDG_CACHE_HOME", home + "cache-file");
    InitFolders(g(), settings, state.secrets);
    // The temp folder falls back to the program's documents folder itself, not to a subfolder of
    // it.
    EXPECT_EQ(g().TempFolder, g().AppDocumentsFolder);
    EXPECT_EQ(g().TempFolder, home + "Dokumenty/Vellumo/");
}

TEST_F(FoldersTest, DocumentsFolderFallsBackToHome) {
    // Points at a folder that does not exist, so the home folder is used instead and the program's
    // folders are created under it.
    env.Set("XDG_DOCUMENTS_DIR", home + "brak");
    InitFolders(g(), settings, state.secrets);
    EXPECT_EQ(g().DocumentsFolder, home);
    EXPECT_EQ(g().PathAlbumyPDF, home + "Vellumo/Albumy PDF/");
    EXPECT_TRUE(QFileInfo(g().PathAlbumyPDF).isDir());
}

} // namespace
