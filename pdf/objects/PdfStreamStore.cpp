/*
 * Routes stream data into memory or into the table's spool file. TPdfSpoolSink buffers bytes in
 * memory until a write would take the total past the threshold. It then copies the buffer and all
 * later bytes into one spool range, and TakeSource hands back either a memory source or that
 * range. TPdfDeflater feeds zlib output through a 64 KiB buffer into any ByteSink.
 * StoreDeflatedStreamData chains the two, so compressed output beyond the threshold is never held
 * whole in memory.
 */
#include "pdf/objects/PdfStreamStore.h"

#include "pdf/objects/PdfObjectTable.h"
#include "pdf/objects/PdfObjects.h"
#include "platform/Exception.h"

#include <utility>

namespace pdf {
namespace {

constexpr qsizetype kDeflateBuffer = 64 * 1024;

} // namespace

TPdfSpoolSink::TPdfSpoolSink(TPdfObjectTable &table) : m_table(table), m_limit(table.SpoolThreshold) {}

void TPdfSpoolSink::Write(const char *data, qint64 size) {
    if (size <= 0)
        return;
    // Once spooling has begun, every later write goes straight to the open range.
    if (m_begin >= 0) {
        m_table.Spool().Write(data, size);
        return;
    }
    // At most m_limit bytes stay in memory: with a 1000-byte limit, 600 then 400 bytes stay, but
    // 600 then 401 move all 1001 bytes to the spool.
    if (m_memory.size() + size <= m_limit) {
        m_memory.append(data, static_cast<qsizetype>(size));
        return;
    }
    TPdfSpoolFile &spool = m_table.Spool();
    // The range starts before the buffered bytes are copied, so it holds all data in write order.
    m_begin = spool.BeginRange();
    spool.Write(m_memory);
    spool.Write(data, size);
    m_memory = QByteArray();
}

std::unique_ptr<TPdfStreamSource> TPdfSpoolSink::TakeSource() {
    if (m_begin >= 0) {
        // Resetting m_begin lets the sink start over in memory after the range is taken.
        const qint64 begin = std::exchange(m_begin, -1);
        return m_table.Spool().EndRange(begin);
    }
    m_memory.squeeze(); // appending leaves spare capacity
    return std::make_unique<TPdfMemorySource>(std::exchange(m_memory, QByteArray()));
}

TPdfDeflater::TPdfDeflater(ByteSink &out) : m_out(out), m_buffer(kDeflateBuffer, Qt::Uninitialized) {
    if (deflateInit(&m_z, Z_BEST_COMPRESSION) != Z_OK)
        throw platform::Exception("zlib: cannot start compression");
}

TPdfDeflater::~TPdfDeflater() {
    deflateEnd(&m_z);
}

void TPdfDeflater::run(const void *data, std::size_t size, int flush) {
    m_z.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    m_z.avail_in = uInt(size);
    int rc;
    // A full output buffer may mean zlib has more output pending, so deflate runs again; on Finish
    // it also runs until zlib reports the stream end.
    do {
        m_z.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
        m_z.avail_out = uInt(m_buffer.size());
        rc = deflate(&m_z, flush);
        if (rc == Z_STREAM_ERROR)
            throw platform::Exception("zlib: compression failed");
        const qint64 produced = m_buffer.size() - qint64(m_z.avail_out);
        if (produced > 0)
            m_out.Write(m_buffer.constData(), produced);
    } while (m_z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void StoreStreamData(TPdfObjectTable &table, TPdfStreamObject &stream, QByteArray data) {
    // Data of exactly the threshold size still stays in memory.
    if (data.size() <= table.SpoolThreshold) {
        data.squeeze();
        stream.SetData(std::move(data));
        return;
    }
    stream.SetSource(table.Spool().Append(data));
}

void StoreDeflatedStreamData(TPdfObjectTable &table, TPdfStreamObject &stream, const QByteArray &plain) {
    TPdfSpoolSink sink(table);
    TPdfDeflater deflater(sink);
    deflater.Add(plain.constData(), static_cast<std::size_t>(plain.size()));
    deflater.Finish();
    stream.SetSource(sink.TakeSource());
}

} // namespace pdf
