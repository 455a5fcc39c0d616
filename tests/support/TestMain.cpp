// Test main: a fresh temporary HOME and XDG folders for every test process, and a
// QApplication on the offscreen platform. Fonts: only the private set of testsupport::UsePrivateFonts.
#include "TestSupport.h"
#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + "/vellumo-test-XXXXXX");
    if (!home.isValid())
        return 2;
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    qputenv("XDG_DOCUMENTS_DIR", h + "/Documents");
    qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
    QDir().mkpath(home.path() + "/Documents");
    QDir().mkpath(home.path() + "/.runtime");
    QFile::setPermissions(home.path() + "/.runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!testsupport::UsePrivateFonts(home.path())) {
        fprintf(stderr, "The tests' fonts could not be set up: run scripts/deps.sh.\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
