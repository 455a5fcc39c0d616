/*
 * Replaces files by writing a hidden temporary file beside the target and renaming it over the
 * target, and turns each failure into a FileWriteError that carries an errno. The constructor
 * checks the target and creates the temporary file with O_EXCL. TempDevice writes it with
 * unbuffered pwrite calls and keeps the first errno. Write or Device() fill it, then Commit() runs
 * fsync, close, rename and a folder fsync, in that order. A replacement dropped before the rename
 * loses its temporary file through TempDevice's destructor. FailedWriteErrno supplies an errno
 * when the failing call left none, and ProbeWrite tests a folder separately.
 */
#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

int FailedWriteErrno(int savedErrno, const QString &path) {
    // An errno the caller saved takes precedence; the file system is asked only when it is 0, and
    // an empty path cannot be asked, so it gives EIO.
    if (savedErrno != 0)
        return savedErrno;
    if (path.isEmpty())
        return EIO;
    const QFileInfo info(path);
    // A folder path is asked about itself, a file path about its parent: "/home/u/a.ini" is
    // checked as "/home/u".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return ENOENT;
    struct statvfs fs {};
    // Read-only is tested before free space, so a full read-only volume reports EROFS; if statvfs
    // itself fails, the result falls through to EIO.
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
    // mkostemp replaces the six X's in place, giving for example "a.ini.k3Zq9P" beside the file.
    QByteArray name = QFile::encodeName(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int error = 0;
    const std::vector<char> block(64 * 1024, 0);
    // Writes zero blocks of at most 64 KiB: 100000 bytes go as 65536, then 34464. A count of 0 or
    // less writes nothing and only tests that a file can be created.
    for (qint64 left = bytes; left > 0 && error == 0;) {
        const ssize_t n = ::write(fd, block.data(), size_t(std::min<qint64>(left, qint64(block.size()))));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes without an error is counted as a full disk.
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            left -= n;
    }
    // A close error counts only when every write succeeded; the unlink runs whatever happened, so
    // a probe leaves no file behind.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error;
}

// A write-only QIODevice over a raw descriptor that owns both the descriptor and the temporary
// file's name until the rename.
class FileReplacement::TempDevice : public QIODevice {
public:
    TempDevice(int fd, QByteArray name) : m_fd(fd), m_name(std::move(name)) {
        // Unbuffered, so each QIODevice::write reaches writeData at once and a failure is seen by
        // that call.
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~TempDevice() override {
        if (m_fd >= 0)
            ::close(m_fd);
        // Until Renamed() is called, destroying the device removes the temporary file; this is how
        // an uncommitted or failed replacement cleans up.
        if (!m_renamed)
            ::unlink(m_name.constData());
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    int Fd() const { return m_fd; }
    const QByteArray &Name() const { return m_name; }
    // The errno value of the first write that failed, 0 while none did.
    int WriteErrno() const { return m_writeErrno; }
    int CloseFile() {
        const int rc = ::close(m_fd);
        // Marked closed, so the destructor does not close the descriptor a second time.
        m_fd = -1;
        return rc;
    }
    void Renamed() { m_renamed = true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        // After the first failure every later write is refused, so the errno kept is the one that
        // caused the problem.
        if (m_writeErrno != 0)
            return -1;
        qint64 offset = pos();
        for (qint64 done = 0; done < size;) {
            // errno is cleared first, so that a stale value is never reported for this pwrite.
            errno = 0;
            const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A short write without errno is a full disk that said nothing.
                m_writeErrno = n < 0 && errno != 0 ? errno : ENOSPC;
                return -1;
            }
            done += n;
            offset += n;
        }
        // The size is the furthest end written: writing 5 bytes at position 10 makes it at least
        // 15, and a later seek back does not shrink it.
        m_size = std::max(m_size, offset);
        return size;
    }

private:
    int m_fd;
    QByteArray m_name;
    qint64 m_size = 0;
    int m_writeErrno = 0;
    bool m_renamed = false;
};

namespace {

// A link stays a link: what it points to is replaced.
QString ReplacedFile(const QString &path) {
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

} // namespace

FileReplacement::FileReplacement(const QString &path, int mode) : m_path(path), m_target(ReplacedFile(path)) {
    const QFileInfo targetInfo(m_target);
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &old) == 0;
    // A folder at the path cannot be replaced by a file and is refused with EISDIR before anything
    // is created.
    if (exists && S_ISDIR(old.st_mode))
        ThrowFileWriteError("Cannot create file", path, EISDIR);
    // A file the user made read-only stays as it is.
    errno = 0;
    if (exists && ::access(QFile::encodeName(m_target).constData(), W_OK) != 0)
        ThrowFileWriteError("Cannot write file", path, errno != 0 ? errno : EACCES);
    // The mode comes from three cases: a given mode is used as is; -1 on an existing 0640 file
    // keeps 0640; -1 on a new file uses 0666, from which open removes the umask.
    const mode_t newMode = mode >= 0 ? mode_t(mode) : exists ? (old.st_mode & 07777) : 0666;
    // Hidden beside the file; a long name is shortened, at the start of a character, so that the
    // temporary name stays within the 255 bytes a name may take.
    QByteArray base = QFile::encodeName(targetInfo.fileName());
    if (base.size() > 200) {
        qsizetype cut = 200;
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut never splits a
        // character.
        while (cut > 0 && (uchar(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut);
    }
    const QByteArray prefix = QFile::encodeName(targetInfo.absolutePath()) + "/." + base + '.';
    for (int attempt = 0;; ++attempt) {
        // The name is "/dir/." plus at most 200 bytes, ".", up to 13 base-36 digits and ".tmp": at
        // most 219 bytes for the name itself.
        const QByteArray name = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        errno = 0;
        // The kernel applies the umask to a new file's 0666; a given or kept mode is set exactly.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
        if (fd < 0) {
            // A name collision is retried with a fresh random suffix, up to 100 retries, before it
            // is reported.
            if (errno == EEXIST && attempt < 100)
                continue;
            ThrowFileWriteError("Cannot create file", path, errno);
        }
        m_device = std::make_unique<TempDevice>(fd, name);
        break;
    }
    // fchmod sets a given or kept mode exactly, because open has removed the umask from it. A
    // failure here goes through fail, which deletes the new temporary file.
    if ((mode >= 0 || exists) && ::fchmod(m_device->Fd(), newMode) != 0)
        fail("Cannot create file", errno);
}

FileReplacement::~FileReplacement() = default;

QIODevice &FileReplacement::Device() { return *m_device; }

void FileReplacement::fail(const char *what, int savedErrno) {
    // Asked before the partial file goes: removing it frees the space it took.
    const int code = FailedWriteErrno(savedErrno, m_path);
    // Resetting the device closes the descriptor and unlinks the temporary file, and m_device
    // stays null, so later calls report EBADF.
    m_device.reset();
    ThrowFileWriteError(what, m_path, code);
}

void FileReplacement::Write(const QByteArray &bytes) {
    if (!m_device)
        ThrowFileWriteError("Cannot write file", m_path, EBADF);
    // QIODevice::write returns -1 on failure, so any mismatch means the device kept an errno.
    if (m_device->write(bytes) != bytes.size())
        fail("Cannot write file", m_device->WriteErrno());
}

void FileReplacement::throwIfWriteFailed() {
    if (!m_device)
        ThrowFileWriteError("Cannot write file", m_path, EBADF);
    // Catches failed writes that were made through Device() by writers that did not check their
    // results.
    if (m_device->WriteErrno() != 0)
        fail("Cannot write file", m_device->WriteErrno());
}

void FileReplacement::Commit() {
    throwIfWriteFailed();
    errno = 0;
    // fsync comes before the rename, so the new name never points at content that has not reached
    // the disk.
    if (::fsync(m_device->Fd()) != 0)
        fail("Cannot write file", errno);
    errno = 0;
    if (m_device->CloseFile() != 0)
        fail("Cannot write file", errno);
    errno = 0;
    if (::rename(m_device->Name().constData(), QFile::encodeName(m_target).constData()) != 0)
        fail("Cannot write file", errno);
    // Marked as renamed before the reset, so the destructor does not unlink the temporary name,
    // which no longer belongs to this file.
    m_device->Renamed();
    m_device.reset();
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder sync is best effort: the file has already been replaced, so a folder that cannot
    // be opened or synced is not reported.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes, int mode) {
    FileReplacement file(path, mode);
    file.Write(bytes);
    file.Commit();
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, FileWriteError *error, int mode) {
    // Only FileWriteError is turned into false; any other exception still propagates.
    try {
        WriteFileAtomically(path, bytes, mode);
        return true;
    } catch (const FileWriteError &e) {
        if (error)
            *error = e;
        return false;
    }
}

void CopyFileAtomically(const QString &source, const QString &target) {
    QFile in(source);
    errno = 0;
    // errno is read when the error is built, which is right after the failing open or read, since
    // errno is cleared before each of them.
    const auto unreadable = [&] {
        return FileWriteError(QStringLiteral("Cannot read file \"%1\": %2").arg(source, in.errorString()), source,
                              errno != 0 ? errno : EIO);
    };
    if (!in.open(QIODevice::ReadOnly))
        throw unreadable();
    // The target is set up only after the source has opened, so an unreadable source creates no
    // temporary file.
    FileReplacement out(target);
    for (;;) {
        errno = 0;
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk ends the copy, or is an error when the file reports one; an empty source
        // gives an empty target.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                throw unreadable();
            break;
        }
        out.Write(chunk);
    }
    out.Commit();
}

} // namespace platform
