/*
 * Builds the common starting state for the photo list tests. NumberedPhoto and NumberedAlbum make
 * albums in which every field comes from the photo's index, so a test can tell rows apart by title
 * or ID after they move or are deleted. Titles and Ordinals read a model back in row order, and
 * ReadFile and StoredSize check files on disk. PhotoListFixture resets the program-wide values in
 * SetUp and points TempFolder and a thumbnail cache at a fresh test folder. TearDown first waits
 * for background thumbnails, then drops the cache's scope, then resets the values again.
 */
#pragma once
// Shared set-up for the photo list tests: fresh program-wide values, a private temporary folder
// and thumbnail cache, and albums of numbered photos.
#include "photos/ThumbnailCache.h"
#include "platform/ProgramGlobals.h"
#include "platform/ProgramObject.h"
#include "workspace/album/AlbumModel.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <memory>

namespace photolisttest {

// Photo i: path <folder>p<i>.jpg, title "p<i>", description "d<i>", ID "{<i>}", every third on
// the title page.
inline album::PhotoEntry NumberedPhoto(const QString &folder, int i) {
    album::PhotoEntry e;
    const QString n = QString::number(i);
    const QString title = "p" + n;
    // Ordinals are one-based while the index is zero-based, so photo 0 carries "1" and photo 4
    // carries "5".
    e.SubItems[album::SubOrdinal] = QString::number(i + 1);
    e.SubItems[album::SubTitle] = title;
    e.SubItems[album::SubFileName] = title + ".jpg";
    e.SubItems[album::SubFolder] = folder;
    e.SubItems[album::SubSize] = "0,01";
    e.SubItems[album::SubPath] = folder + title + ".jpg";
    e.SubItems[album::SubTitleCopy] = title;
    e.SubItems[album::SubDescription] = "d" + n;
    e.SubItems[album::SubId] = "{" + n + "}";
    // Indices 0, 3, 6 and so on carry "1". The rest carry an empty mark, not "0".
    e.SubItems[album::SubTitlePage] = i % 3 == 0 ? "1" : "";
    e.Item.Title = title;
    e.Item.Description = "d" + n;
    return e;
}

inline album::AlbumData NumberedAlbum(const QString &folder, int count) {
    album::AlbumData a;
    a.Name = "Album";
    for (int i = 0; i < count; ++i)
        a.Photos.push_back(NumberedPhoto(folder, i));
    return a;
}

inline QStringList Titles(const album::AlbumModel &model) {
    QStringList out;
    for (int r = 0; r < model.PhotoCount(); ++r)
        out << model.Photo(r).Item.Title;
    return out;
}

inline QStringList Ordinals(const album::AlbumModel &model) {
    QStringList out;
    for (int r = 0; r < model.PhotoCount(); ++r)
        out << model.Photo(r).SubItems[album::SubOrdinal];
    return out;
}

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QSize StoredSize(const QString &path) {
    QImageReader reader(path);
    // With auto-transform off, the size is the one stored in the file, without any turn from an
    // orientation tag.
    reader.setAutoTransform(false);
    return reader.size();
}

// Fresh program-wide values, TempFolder and a thumbnail cache of its own under a test folder.
class PhotoListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        G() = ProgramGlobals{};
        root = testsupport::TestDir();
        G().TempFolder = root + "Temp/";
        QDir().mkpath(G().TempFolder);
        cache = std::make_unique<MiniaturyUnit>();
        cache->Folder = root + "miniatury/";
        // The scope takes *cache, so it is declared after cache and is therefore destroyed before
        // it. TearDown also resets it explicitly.
        cacheScope = std::make_unique<platform::ProgramObject<MiniaturyUnit>::Scope>(*cache);
    }
    void TearDown() override {
        // Background thumbnail work is finished before the scope and the program-wide values are
        // dropped.
        cache->WaitForBackgroundThumbnails();
        cacheScope.reset();
        G() = ProgramGlobals{};
    }
    QStringList TempFiles() const { return QDir(G().TempFolder).entryList(QDir::Files | QDir::Hidden); }

    QString root;
    std::unique_ptr<MiniaturyUnit> cache;
    std::unique_ptr<platform::ProgramObject<MiniaturyUnit>::Scope> cacheScope;
};

} // namespace photolisttest
