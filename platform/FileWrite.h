#pragma once
// Files that cannot be written: an exception that keeps the file and the system's error number,
// so that the caller can tell the user which file and why, and the checks that find out before
// the work starts.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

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

// Writes the file through a temporary file and a rename (the old file stays whole on failure);
// throws FileWriteError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace platform
