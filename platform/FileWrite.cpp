#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

int FailedWriteErrno(int savedErrno, const QString &path) {
    if (savedErrno != 0)
        return savedErrno;
    if (path.isEmpty())
        return EIO;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return ENOENT;
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(folder).constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return EROFS;
        if (fs.f_bavail == 0)
            return ENOSPC;
    }
    return EIO;
}

QString SystemErrorText(int errorNumber) {
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(errorNumber, buffer, sizeof buffer));
}

void ThrowFileWriteError(const char *what, const QString &path, int savedErrno) {
    const int code = FailedWriteErrno(savedErrno, path);
    throw FileWriteError(
        QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(what), path, SystemErrorText(code)), path, code);
}

int ProbeWrite(const QString &path, qint64 bytes) {
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return ENOENT;
    if (!folder.isDir())
        return ENOTDIR;
    QByteArray name = QFile::encodeName(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int error = 0;
    const std::vector<char> block(64 * 1024, 0);
    for (qint64 left = bytes; left > 0 && error == 0;) {
        const ssize_t n = ::write(fd, block.data(), size_t(std::min<qint64>(left, qint64(block.size()))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            left -= n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error;
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileWriteError("Cannot create file", path, errno);
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Asked before the partial file goes: removing it frees the space it took.
        const int code = FailedWriteErrno(errno, path);
        file.cancelWriting();
        ThrowFileWriteError("Cannot write file", path, code);
    }
    errno = 0;
    if (!file.commit())
        ThrowFileWriteError("Cannot write file", path, errno);
}

} // namespace platform
