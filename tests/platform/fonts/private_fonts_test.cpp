// The private font set of the test main: fontconfig, and Qt through it, see the fonts that
// scripts/deps.sh installs and the test's own, whatever else the machine has.
#include "TestSupport.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

// Every face fontconfig lists: its file and its family names.
std::vector<std::pair<QString, QStringList>> listedFaces() {
    std::vector<std::pair<QString, QStringList>> faces;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr, *family = nullptr;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        QStringList names;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            names << QString::fromUtf8(reinterpret_cast<const char *>(family));
        faces.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(file)), names);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
}

TEST(PrivateFonts, OnlyTheTestsFontsAreSeen) {
    const auto faces = listedFaces();
    ASSERT_FALSE(faces.empty());
    QSet<QString> families;
    for (const auto &[file, names] : faces) {
        // The private folder, or a folder a test of this process added in its home.
        EXPECT_TRUE(file.startsWith(testsupport::TestHome() + '/')) << file.toStdString();
        for (const QString &name : names)
            families.insert(name);
    }
    for (const char *family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans",
                               "DejaVu Serif", "DejaVu Sans Mono"})
        EXPECT_TRUE(families.contains(family)) << family;
    EXPECT_TRUE(QFileInfo::exists(testsupport::PrivateFontsFolder() + "/DejaVuSans-Oblique.ttf"));
    // Qt lists the same faces, and the generic families.
    families += QSet<QString>{"Sans Serif", "Serif", "Monospace"};
    for (const QString &family : QFontDatabase::families())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
}

} // namespace
