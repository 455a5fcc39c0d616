// Files that cannot be written: the probe that finds out before work starts, and the one verified
// replacement that names the file and the system's error number and keeps the old file whole.
#include "platform/FileWrite.h"

#include "platform/IniFile.h"
#include "platform/zip/Zip.h"

#include "TestSupport.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

// ProbeWrite returns 0 when the path could be written and the system's error number otherwise. It
// is asked about 200 KB of room.
TEST(ProbeWrite, TellsWhyAFileCouldNotBeWrittenAndLeavesNothing) {
    const QString dir = testsupport::TestDir();
    QFile file(dir + "plik");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString path;
        int error;
    };
    // A missing folder gives ENOENT. A path that goes through a plain file as if it were a folder
    // gives ENOTDIR.
    for (const Case &c : {Case{dir + "album.pdf", 0}, Case{dir + "nie-ma/album.pdf", ENOENT},
                          Case{dir + "plik/album.pdf", ENOTDIR}})
        EXPECT_EQ(platform::ProbeWrite(c.path, 200 * 1024), c.error) << c.path.toStdString();
    // The successful probe must not leave album.pdf or any hidden file behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"plik"});
}

TEST(WriteFileAtomically, ReplacesTheFileAndNamesItWhenItCannot) {
    const QString dir = testsupport::TestDir();
    platform::WriteFileAtomically(dir + "a.jpg", "first");
    // The second write replaces the first whole, rather than appending.
    platform::WriteFileAtomically(dir + "a.jpg", "second");
    QFile written(dir + "a.jpg");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("second"));
    // The failure must come out as FileWriteError, carrying the target path and errno.
    try {
        platform::WriteFileAtomically(dir + "nie-ma/a.jpg", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::FileWriteError &e) {
        EXPECT_EQ(e.Path(), dir + "nie-ma/a.jpg");
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    // Without errno, a folder that is gone is what the file system tells.
    EXPECT_EQ(platform::FailedWriteErrno(0, dir + "nie-ma/a.jpg"), ENOENT);
    // A nonzero errno is passed through as it is.
    EXPECT_EQ(platform::FailedWriteErrno(ENOSPC, dir + "a.jpg"), ENOSPC);
}

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    // An unreadable file yields a marker, so comparisons fail visibly instead of matching empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The asserts abort only this helper, so callers go on after a failed write.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Bytes that no file system compresses, of the given size.
QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run.
    quint32 x = 2463534242u;
    for (char &c : bytes) {
        // Three shift-and-xor steps per byte give the bytes no pattern a file system could
        // compress.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

} // namespace

TEST(FileReplacement, AFullDiskKeepsTheOldFileByteForByteAndSaysWhy) {
    const QString dir = testsupport::TestDir();
    if (!testsupport::TmpfsMount::Allowed(dir + "probe/"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const QByteArray old = "the old file, kept whole";
    // 48 KB of incompressible data, so the filled tmpfs cannot absorb it through compression.
    const QByteArray next = Noise(48 * 1024);
    const QString source = dir + "source.bin";
    WriteAll(source, next);
    const QString archive = dir + "archive.zip";
    // The archive holds the same bytes under the target's name, so extracting it writes onto
    // kept.bin.
    platform::WriteZip(archive, {{"kept.bin", next}});

    // Every writer of a file the user keeps that lives in this area.
    const struct {
        const char *name;
        std::function<void(const QString &path)> write; // throws FileWriteError
    } writers[] = {
        {"WriteFileAtomically", [&](const QString &p) { platform::WriteFileAtomically(p, next); }},
        {"CopyFileAtomically", [&](const QString &p) { platform::CopyFileAtomically(source, p); }},
        {"FileReplacement streamed",
         [&](const QString &p) {
             platform::FileReplacement file(p);
             for (qsizetype at = 0; at < next.size(); at += 1000)
                 file.Device().write(next.mid(at, 1000)); // results left to Commit
             file.Commit();
         }},
        {"IniFile::Save",
         [&](const QString &p) {
             platform::IniFile ini(p);
             ini.WriteString("Ogolne", "Duzo", QString::fromLatin1(next.toBase64()));
             // Save fills this error when it returns false, and the lambda rethrows it so all
             // writers fail the same way.
             platform::FileWriteError error({}, {}, 0);
             if (!ini.Save(&error))
                 throw error;
         }},
        {"ExtractZip", [&](const QString &p) { platform::ExtractZip(archive, QFileInfo(p).absolutePath()); }},
    };
    for (const auto &w : writers)
        for (const testsupport::FullDisk &disk : testsupport::kFullDisks) {
            SCOPED_TRACE(std::string(w.name) + ", " + disk.name);
            const QString folder = dir + "disk/";
            // The mount object is scoped to one iteration, so each case starts from its own mount.
            const testsupport::TmpfsMount mount(folder, 256);
            ASSERT_TRUE(mount.Mounted());
            const QString target = folder + "kept.bin";
            // The old content is written before the disk is filled, so it is already on disk when
            // space runs out.
            WriteAll(target, old);
            // Only disk.freeBytes are left free, fewer than the 48 KB the writer needs.
            mount.FillLeaving(disk.freeBytes);
            try {
                w.write(target);
                ADD_FAILURE() << "no error";
            } catch (const platform::FileWriteError &e) {
                EXPECT_EQ(e.Path(), target);
                EXPECT_EQ(e.ErrorNumber(), ENOSPC);
            }
            EXPECT_EQ(ReadAll(target), old);
            // Only the filler and the untouched target may remain, so no temporary file survives
            // the failure.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "kept.bin"}));
        }
}

TEST(FileReplacement, KeepsTheFilesModeAndLinkAndLeavesNothingWhenNotCommitted) {
    const QString dir = testsupport::TestDir();
    WriteAll(dir + "private.ini", "old");
    QFile::setPermissions(dir + "private.ini", QFile::ReadOwner | QFile::WriteOwner);
    // Without a mode argument, the replacement keeps the old file's owner-only permissions.
    platform::WriteFileAtomically(dir + "private.ini", "new");
    EXPECT_EQ(QFile::permissions(dir + "private.ini") & 0xF0FF, QFile::ReadOwner | QFile::WriteOwner);

    // Asked for: the configuration file is private whatever it was.
    WriteAll(dir + "open.ini", "old");
    QFile::setPermissions(dir + "open.ini", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // An explicit 0600 overrides the old file's wider permissions.
    platform::WriteFileAtomically(dir + "open.ini", "new", 0600);
    EXPECT_EQ(QFile::permissions(dir + "open.ini") & 0xF0FF, QFile::ReadOwner | QFile::WriteOwner);

    // A link stays a link; the file it points to gets the content.
    WriteAll(dir + "real.album", "old");
    ASSERT_TRUE(QFile::link(dir + "real.album", dir + "link.album"));
    // Writing through the link must change the file it points to, not replace the link with a
    // regular file.
    platform::WriteFileAtomically(dir + "link.album", "through the link");
    EXPECT_TRUE(QFileInfo(dir + "link.album").isSymLink());
    EXPECT_EQ(ReadAll(dir + "real.album"), "through the link");

    {
        // A replacement destroyed without Commit leaves the target's content as it was.
        platform::FileReplacement abandoned(dir + "real.album");
        abandoned.Write("never committed");
    }
    EXPECT_EQ(ReadAll(dir + "real.album"), "through the link");
    // No temporary file from the abandoned replacement remains beside the others.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"link.album", "open.ini", "private.ini", "real.album"}));

    // A folder where the file should be is named as such.
    QDir().mkpath(dir + "folder.album");
    try {
        // Replacing a folder fails with EISDIR rather than overwriting or removing it.
        platform::WriteFileAtomically(dir + "folder.album", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::FileWriteError &e) {
        EXPECT_EQ(e.ErrorNumber(), EISDIR);
    }
}

TEST(FileReplacement, ReplacesAFileWhoseNameTakesNearlyAllTheBytesANameMayHave) {
    // Names in scripts of three bytes a character: the temporary name beside the file must stay a
    // legal name too.
    const QString dir = testsupport::TestDir();
    // In UTF-8 the names take 80 x 3 = 240, 1 + 70 x 3 + 4 = 215 and 190 + 15 x 2 + 6 = 226 bytes.
    // Little room is left for anything a temporary name would add.
    for (const QString &name : {QString(80, QChar(0x5B57)), "a" + QString(70, QChar(0x5B57)) + ".jpg",
                                QString(190, QChar('a')) + QString(15, QChar(0x0105)) + ".album"}) {
        SCOPED_TRACE(name.toStdString());
        // The precondition checks that each name is itself legal, at most 255 bytes.
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        WriteAll(dir + name, "old");
        platform::WriteFileAtomically(dir + name, "new");
        EXPECT_EQ(ReadAll(dir + name), "new");
    }
    // Exactly the three files remain, so no temporary file is left over.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}
