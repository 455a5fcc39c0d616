#pragma once
// The small fonts made for the font tests (make_test_fonts.py beside this file): written once per test
// process into its home and made known to the font service.
#include "TestSupport.h"

#include "platform/fonts/FontService.h"

#include <QDir>

#include <gtest/gtest.h>

namespace testfonts {

// The folder of the fonts, written once, not made known to the font service (for tests that open a
// file directly).
inline QString Files() {
    static const QString folder = [] {
        const QString dir = testsupport::TestHome() + "/test-fonts/";
        QDir().mkpath(dir);
        const testsupport::ToolResult r = testsupport::RunTool(
            "/usr/bin/python3",
            {QStringLiteral(VELLUMO_SOURCE_DIR) + "/tests/platform/fonts/make_test_fonts.py", dir});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return dir;
    }();
    return folder;
}

// The same folder, its fonts installed beside the private set of the test main.
inline QString Folder() {
    static const QString folder = [] {
        const QString dir = Files();
        platform::FontService::Get().AddFontFolder(dir);
        return dir;
    }();
    return folder;
}

} // namespace testfonts
