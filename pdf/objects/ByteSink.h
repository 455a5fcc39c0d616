#pragma once
// Where encoded stream bytes go: memory, the spool file, or a test buffer.
#include <QByteArray>
#include <QtGlobal>

namespace pdf {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const char *data, qint64 size) = 0;
    void Write(const QByteArray &data) { Write(data.constData(), data.size()); }
};

class MemorySink final : public ByteSink {
public:
    void Write(const char *data, qint64 size) override { m_data.append(data, size); }
    const QByteArray &Data() const { return m_data; }

private:
    QByteArray m_data;
};

} // namespace pdf
