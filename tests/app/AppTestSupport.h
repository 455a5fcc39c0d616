#pragma once
// What a test of the main window needs around it: a fresh HOME (with its documents folder), the
// program-wide objects, the archive and the thumbnail cache installed, and the scripted UI.
#include "TestSupport.h"
#include "archive/DA_Baza.h"
#include "photos/ThumbnailCache.h"
#include "platform/Ui.h"
#include "tests/workspace/config/ConfigTestSupport.h"

#include <QDir>

struct MainWindowSurroundings {
    MainWindowSurroundings() : home(testsupport::TestDir()) {
        UseFreshHome(env, home);
        QDir().mkpath(home + "Dokumenty");
    }

    EnvOverride env;
    QString home;
    ProgramState state;
    _DA_Baza archive;
    platform::ProgramObject<_DA_Baza>::Scope archiveScope{archive};
    MiniaturyUnit thumbnails;
    platform::ProgramObject<MiniaturyUnit>::Scope thumbnailScope{thumbnails};
    platform::ScopedScriptedUi ui;
};
