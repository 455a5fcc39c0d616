#pragma once
// The small fonts made for the font tests (make_test_fonts.py beside this file): written once per test
// process into its home and made known to the font service.
#include "TestSupport.h"

#include "platform/fonts/FontService.h"

#include <QDir>

#include <gtest/gtest.h>

namespace testfonts {

inline QString Folder() {
    static const QString folder = [] {
        const QString dir = testsupport::TestHome() + "/test-fonts/";
        QDir().mkpath(dir);
        const testsupport::ToolResult r = testsupport::RunTool(
            "/usr/bin/python3",
            {QStringLiteral(VELLUMO_SOURCE_DIR) + "/tests/platform/fonts/make_test_fonts.py", dir});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        platform::FontService::Get().AddFontFolder(dir);
        return dir;
    }();
    return folder;
}

} // namespace testfonts
