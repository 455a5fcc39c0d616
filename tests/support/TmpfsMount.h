#pragma once
// A small tmpfs mounted over a test folder, to see how a writer meets a full or read-only disk
// for real. Mounting needs root (CI runs as root); elsewhere the tests skip themselves.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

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
