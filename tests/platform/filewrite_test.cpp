// Files that cannot be written: the probe that finds out before work starts, and the atomic
// write that names the file and the system's error number.
#include "platform/FileWrite.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>

TEST(ProbeWrite, TellsWhyAFileCouldNotBeWrittenAndLeavesNothing) {
    const QString dir = testsupport::TestDir();
    QFile file(dir + "plik");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString path;
        int error;
    };
    for (const Case &c : {Case{dir + "album.pdf", 0}, Case{dir + "nie-ma/album.pdf", ENOENT},
                          Case{dir + "plik/album.pdf", ENOTDIR}})
        EXPECT_EQ(platform::ProbeWrite(c.path, 200 * 1024), c.error) << c.path.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"plik"});
}

TEST(WriteFileAtomically, ReplacesTheFileAndNamesItWhenItCannot) {
    const QString dir = testsupport::TestDir();
    platform::WriteFileAtomically(dir + "a.jpg", "first");
    platform::WriteFileAtomically(dir + "a.jpg", "second");
    QFile written(dir + "a.jpg");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("second"));
    try {
        platform::WriteFileAtomically(dir + "nie-ma/a.jpg", "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::FileWriteError &e) {
        EXPECT_EQ(e.Path(), dir + "nie-ma/a.jpg");
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    // Without errno, a folder that is gone is what the file system tells.
    EXPECT_EQ(platform::FailedWriteErrno(0, dir + "nie-ma/a.jpg"), ENOENT);
    EXPECT_EQ(platform::FailedWriteErrno(ENOSPC, dir + "a.jpg"), ENOSPC);
}
