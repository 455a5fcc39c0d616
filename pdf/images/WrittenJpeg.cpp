/*
 * Remembers one JPEG in a function-local static guarded by a mutex. RememberWrittenJpeg records
 * the path, its stat identity and the bytes. TakeWrittenJpeg returns the bytes only for that same
 * path while its identity still matches, and forgets them either way.
 */
#include "pdf/images/WrittenJpeg.h"

#include <QFile>
#include <QMutex>

#include <sys/stat.h>

namespace pdf {

namespace {

// Two stat results count as the same file only when device, inode, size and modification time to
// the nanosecond all agree.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool operator==(const FileIdentity &o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool Identify(const QString &path, FileIdentity &identity) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

struct Remembered {
    QMutex mutex;
    QString path;
    FileIdentity identity;
    QByteArray bytes;
};

Remembered &Memo() {
    static Remembered memo;
    return memo;
}

} // namespace

void RememberWrittenJpeg(const QString &path, const QByteArray &bytes) {
    Remembered &memo = Memo();
    FileIdentity identity;
    // Only an existing file of exactly the given size is remembered. Otherwise the memo is
    // emptied, which forgets any earlier file too. The stat runs before the lock is taken.
    const bool known = Identify(path, identity) && identity.size == bytes.size();
    const QMutexLocker lock(&memo.mutex);
    memo.path = known ? path : QString();
    memo.identity = identity;
    memo.bytes = known ? bytes : QByteArray();
}

QByteArray TakeWrittenJpeg(const QString &path) {
    Remembered &memo = Memo();
    const QMutexLocker lock(&memo.mutex);
    if (memo.path.isEmpty() || memo.path != path)
        return {};
    FileIdentity now;
    QByteArray bytes;
    // The bytes are returned only while the file still stats as it did when it was remembered.
    if (Identify(path, now) && now == memo.identity)
        bytes = memo.bytes;
    // The memo is cleared even on a mismatch, so the bytes are handed over at most once.
    memo.path.clear();
    memo.bytes = QByteArray();
    return bytes;
}

} // namespace pdf
