#pragma once
// Files that cannot be written: an exception that keeps the file and the system's error number,
// so that the caller can tell the user which file and why, and the checks that find out before
// the work starts.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace platform {

// A file that could not be created or written. The message is the thrower's; Path() and
// ErrorNumber() (an errno value) are for the caller's own words.
class FileWriteError : public Exception {
public:
    FileWriteError(const QString &message, const QString &path, int errorNumber)
        : Exception(message), m_path(path), m_errorNumber(errorNumber) {}
    const QString &Path() const { return m_path; }
    int ErrorNumber() const { return m_errorNumber; }

private:
    QString m_path;
    int m_errorNumber;
};

// The errno value of a write to `path` that just failed. `savedErrno` is errno as the failing call
// left it; Qt reports a short write without an error of its own, and errno may then be 0: the
// file system of the path's folder is asked instead (read-only, no space left), else EIO.
int FailedWriteErrno(int savedErrno, const QString &path);

// The system's own text for an errno value.
QString SystemErrorText(int errorNumber);

// Throws FileWriteError("<what> \"<path>\": <system text>") for the write that just failed (call it
// before a partial file is removed, so that a full disk still shows as full).
[[noreturn]] void ThrowFileWriteError(const char *what, const QString &path, int savedErrno);

// Whether a file of `bytes` bytes could be written beside `path` now: writes and removes a
// temporary file in its folder. 0 when it could, else the errno value (ENOENT: no such folder).
int ProbeWrite(const QString &path, qint64 bytes = 64 * 1024);

// The one way a file the user keeps is replaced. The new content goes into a temporary file beside
// it (unbuffered: every write reaches the file or fails at once, with its errno kept); Commit()
// syncs it, closes it and renames it over the file. Every step is checked; a failed one throws
// FileWriteError naming the file and the reason, and the old file stays byte for byte. A
// replacement that is not committed removes its temporary file.
class FileReplacement {
public:
    // `mode`: the new file's permission bits; -1 keeps an existing file's, else 0666 less the umask.
    // A symbolic link is kept: the file it points to is replaced. An existing file this process may
    // not write is refused (EACCES), as a direct write would be. Throws FileWriteError.
    explicit FileReplacement(const QString &path, int mode = -1);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // The temporary file as a device for writers that take one; a failed write there makes
    // Commit() throw.
    QIODevice &Device();
    // Throws FileWriteError when not every byte was written.
    void Write(const QByteArray &bytes);
    void Commit();

private:
    class TempDevice;
    QString m_path;
    QString m_target; // the file the rename replaces: a link's target, resolved once
    std::unique_ptr<TempDevice> m_device;
    [[noreturn]] void fail(const char *what, int savedErrno);
    // Throws FileWriteError when a write into Device() has failed.
    void throwIfWriteFailed();
};

// Replaces the file with `bytes` through FileReplacement; throws FileWriteError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes, int mode = -1);

// The same without an exception: true when written, else false with `error` (when given) set.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, FileWriteError *error, int mode = -1);

// Replaces `target` with a copy of `source` through FileReplacement; throws FileWriteError (a
// source that cannot be read is reported under its own path).
void CopyFileAtomically(const QString &source, const QString &target);

} // namespace platform
