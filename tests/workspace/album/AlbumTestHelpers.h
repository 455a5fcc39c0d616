/*
 * Gives the album tests file helpers, a builder for PhotoEntry values and a fixture. Around each
 * test, the fixture resets what G() holds to a default ProgramGlobals and points the projects and
 * PDF folders at folders under a fresh test folder. Test fixtures derive from WorkspaceFixture and
 * build albums in memory with Photo.
 */
#pragma once
// Shared set-up for the album tests: fresh program-wide values and folders per test.
#include "platform/ProgramGlobals.h"
#include "workspace/album/AlbumData.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace albumtest {

inline QString WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline album::PhotoEntry Photo(const QString &path, const QString &title, const QString &description,
                               const QString &id, const QString &titlePage) {
    album::PhotoEntry e;
    // For "/x/a.jpg" the folder is "/x/", slash included, and the file name is "a.jpg"; with no
    // slash, lastIndexOf gives -1, so the folder is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf('/');
    e.SubItems[album::SubTitle] = title;
    e.SubItems[album::SubFileName] = path.mid(slash + 1);
    e.SubItems[album::SubFolder] = path.left(slash + 1);
    e.SubItems[album::SubSize] = "1,00";
    e.SubItems[album::SubPath] = path;
    e.SubItems[album::SubTitleCopy] = title;
    e.SubItems[album::SubDescription] = description;
    e.SubItems[album::SubId] = id;
    e.SubItems[album::SubTitlePage] = titlePage;
    e.Item.Title = title;
    e.Item.Description = description;
    return e;
}

// Fresh program-wide values with the projects and PDF folders under a new test folder.
class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        G() = ProgramGlobals{};
        root = testsupport::TestDir();
        G().PathPlikiProjektow = root + "Projekty/";
        G().PathAlbumyPDF = root + "Albumy PDF/";
        QDir().mkpath(G().PathPlikiProjektow);
        QDir().mkpath(G().PathAlbumyPDF);
    }
    void TearDown() override { G() = ProgramGlobals{}; }
    QString root;
};

} // namespace albumtest
