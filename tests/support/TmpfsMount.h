#pragma once
// A small tmpfs mounted over a test folder, to see how a writer meets a full or read-only disk
// for real. Mounting needs root; tests/output/FailingDisk.h gives the same failures without it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

// The two ways a disk is full for a write: full before it starts, and filling while the file is
// written (a few KiB are left, so the write starts and fails part way: the new content must be
// larger than that).
struct FullDisk {
    const char *name;
    qint64 freeBytes;
};
inline constexpr FullDisk kFullDisks[] = {{"full before the write", 0}, {"filling during the write", 8 * 1024}};

class TmpfsMount {
public:
    // A tmpfs of `kilobytes` over `folder` (created when missing), read-only when asked.
    TmpfsMount(const QString &folder, int kilobytes, bool readOnly = false)
        : m_path(QFile::encodeName(QDir(folder).absolutePath())) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        m_mounted =
            ::mount("tmpfs", m_path.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options.constData()) == 0;
    }
    ~TmpfsMount() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool Mounted() const { return m_mounted; }

    // Writes a file of the mount (its name below the mounted folder); returns its path.
    QString Put(const QString &name, const QByteArray &bytes) const {
        const QString path = QString::fromLocal8Bit(m_path) + QLatin1Char('/') + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Takes every byte that is left with one file, "filler".
    void Fill() const {
        const QByteArray name = m_path + "/filler";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const QByteArray block(64 * 1024, 'f');
        for (int size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.constData(), size_t(size)) == size) {
            }
        ::close(fd);
    }

    // Leaves about `bytes` free (in whole pages): fills the disk, then gives that much back.
    void FillLeaving(qint64 bytes) const {
        Fill();
        const QByteArray name = m_path + "/filler";
        QFile filler(QString::fromLocal8Bit(name));
        filler.resize(std::max<qint64>(0, filler.size() - bytes));
    }

    // Whether this process may mount at all.
    static bool Allowed(const QString &scratchFolder) {
        const TmpfsMount probe(scratchFolder, 64);
        return probe.Mounted();
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace testsupport
