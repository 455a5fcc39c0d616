/*
 * Implements the stream data sources and the spool file they share. ReadAll loops over any
 * source's virtual Read. The memory source copies from its buffer. The file range source seeks to
 * its range start plus the offset in the shared file. The spool file appends each range at its
 * running end m_end, so one range at a time must go through BeginRange, the Write calls and
 * EndRange in that order. Each range source holds the file through a shared pointer, which keeps
 * it open.
 */
#include "pdf/objects/PdfStreamSource.h"

#include "platform/Exception.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pdf {

QByteArray TPdfStreamSource::ReadAll() const {
    const qint64 size = Size();
    // Data above half the largest qsizetype is refused before anything is allocated.
    if (size > std::numeric_limits<qsizetype>::max() / 2)
        throw platform::Exception(QStringLiteral("Stream data too large to load"));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    qint64 done = 0;
    // Read may return fewer bytes than asked, so the loop continues from the count done so far; a
    // zero or negative result would never advance, hence the exception.
    while (done < size) {
        const qint64 n = Read(done, out.data() + done, size - done);
        if (n <= 0)
            throw platform::Exception(QStringLiteral("Cannot read stream data"));
        done += n;
    }
    return out;
}

qint64 TPdfMemorySource::Read(qint64 offset, char *buffer, qint64 maxSize) const {
    // Negative offsets, offsets at or past the end and empty requests copy nothing; with 10 bytes,
    // offset 8 and maxSize 5 copy 2.
    if (offset < 0 || offset >= m_bytes.size() || maxSize <= 0)
        return 0;
    const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.constData() + offset, static_cast<std::size_t>(n));
    return n;
}

qint64 TPdfFileRangeSource::Read(qint64 offset, char *buffer, qint64 maxSize) const {
    if (offset < 0 || offset >= m_length || maxSize <= 0)
        return 0;
    const qint64 want = std::min(maxSize, m_length - offset);
    // Offsets are relative to the range: offset 3 in a range starting at 1000 seeks to byte 1003.
    // The seek is repeated on every call because other ranges share the file position.
    if (!m_file->seek(m_offset + offset))
        throw platform::Exception(
            QStringLiteral("Cannot read spooled stream data: %1").arg(m_file->errorString()));
    const qint64 n = m_file->read(buffer, want);
    if (n <= 0)
        throw platform::Exception(
            QStringLiteral("Cannot read spooled stream data: %1").arg(m_file->errorString()));
    return n;
}

TPdfSpoolFile::TPdfSpoolFile() {
    QString folder = platform::TempFolderPath();
    // The private spool folder is preferred; when it cannot be made, the system temporary folder
    // is used instead.
    if (!platform::EnsurePrivateFolder(folder))
        folder = platform::WithTrailingSlash(QDir::tempPath());
    auto file = std::make_shared<QTemporaryFile>(folder + QStringLiteral("pdfspool-XXXXXX"));
    // errno is cleared so that the error report carries only a code set by the failed open.
    errno = 0;
    if (!file->open())
        platform::ThrowFileWriteError("Cannot create a spool file in", folder, errno);
    m_file = std::move(file);
    m_folder = folder;
}

TPdfSpoolFile::~TPdfSpoolFile() = default;

qint64 TPdfSpoolFile::BeginRange() {
    return m_end;
}

void TPdfSpoolFile::Write(const char *data, qint64 size) {
    if (size <= 0)
        return;
    errno = 0;
    // Seeking to m_end before every write puts the data after the last range, even when a range
    // source has moved the shared position by reading.
    if (!m_file->seek(m_end) || m_file->write(data, size) != size)
        platform::ThrowFileWriteError("Cannot write the spool file in", m_folder, errno);
    m_end += size;
}

std::unique_ptr<TPdfStreamSource> TPdfSpoolFile::EndRange(qint64 begin) {
    errno = 0;
    // Flushing first means the range's later reads find its bytes in the file.
    if (!m_file->flush())
        platform::ThrowFileWriteError("Cannot write the spool file in", m_folder, errno);
    return std::make_unique<TPdfFileRangeSource>(m_file, begin, m_end - begin);
}

std::unique_ptr<TPdfStreamSource> TPdfSpoolFile::Append(const QByteArray &data) {
    const qint64 begin = BeginRange();
    Write(data);
    return EndRange(begin);
}

} // namespace pdf
