#pragma once
// Where a stream's data lives until the file is written: a memory buffer, or a range of a spool
// file, so that large data (photos) need not stay in memory until the document ends.
#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace pdf {

class TPdfStreamSource {
public:
    virtual ~TPdfStreamSource() = default;
    virtual qint64 Size() const = 0;
    // Copies up to maxSize bytes from offset into buffer; returns the count copied.
    // Raises platform::Exception when the bytes cannot be read.
    virtual qint64 Read(qint64 offset, char *buffer, qint64 maxSize) const = 0;
    // The whole data in memory.
    virtual QByteArray ReadAll() const;
};

class TPdfMemorySource : public TPdfStreamSource {
public:
    TPdfMemorySource() = default;
    explicit TPdfMemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 Size() const override { return m_bytes.size(); }
    qint64 Read(qint64 offset, char *buffer, qint64 maxSize) const override;
    QByteArray ReadAll() const override { return m_bytes; }
    QByteArray &Bytes() { return m_bytes; }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A range of a file that stays open while any range of it is alive.
class TPdfFileRangeSource : public TPdfStreamSource {
public:
    TPdfFileRangeSource(std::shared_ptr<QFile> file, qint64 offset, qint64 length)
        : m_file(std::move(file)), m_offset(offset), m_length(length) {}
    qint64 Size() const override { return m_length; }
    qint64 Read(qint64 offset, char *buffer, qint64 maxSize) const override;

private:
    std::shared_ptr<QFile> m_file;
    qint64 m_offset;
    qint64 m_length;
};

// A private temporary file that stream data is parked in; removed when the last range and the
// spool itself are gone. Write one range with BeginRange, Write..., EndRange.
class TPdfSpoolFile {
public:
    TPdfSpoolFile();
    ~TPdfSpoolFile();
    TPdfSpoolFile(const TPdfSpoolFile &) = delete;
    TPdfSpoolFile &operator=(const TPdfSpoolFile &) = delete;

    qint64 BeginRange();
    void Write(const char *data, qint64 size);
    void Write(const QByteArray &data) { Write(data.constData(), data.size()); }
    std::unique_ptr<TPdfStreamSource> EndRange(qint64 begin);
    // One call for data already in memory.
    std::unique_ptr<TPdfStreamSource> Append(const QByteArray &data);

private:
    std::shared_ptr<QFile> m_file;
    // Named when the file cannot be written: the user never sees the file, only its folder.
    QString m_folder;
    qint64 m_end = 0;
};

} // namespace pdf
