#pragma once
// Where the writer puts the data of the streams it makes (page content, font programs, images,
// attached files): data up to the table's SpoolThreshold stays in memory, sized to its content;
// longer data goes to the table's spool file at once, so that a long document does not hold every
// page's data until the file is written. Where the data lives never changes what is written.
#include "pdf/objects/ByteSink.h"
#include "pdf/objects/PdfStreamSource.h"

#include <QByteArray>
#include <memory>
#include <zlib.h>

namespace pdf {

class TPdfObjectTable;
class TPdfStreamObject;

// One stream's data as it is made: in memory while it is small, in the spool file once it grows
// past the threshold (the spool file is made only then).
class TPdfSpoolSink final : public ByteSink {
public:
    explicit TPdfSpoolSink(TPdfObjectTable &table);
    void Write(const char *data, qint64 size) override;
    // The data written so far; the sink is empty afterwards.
    std::unique_ptr<TPdfStreamSource> TakeSource();

private:
    TPdfObjectTable &m_table;
    qint64 m_limit;
    QByteArray m_memory;
    qint64 m_begin = -1; // start of the spooled range once spooling began
};

// Deflates what it is given into a sink, at zlib's highest level. The output does not depend on
// how the input is cut into pieces.
class TPdfDeflater {
public:
    explicit TPdfDeflater(ByteSink &out);
    ~TPdfDeflater();
    TPdfDeflater(const TPdfDeflater &) = delete;
    TPdfDeflater &operator=(const TPdfDeflater &) = delete;

    void Add(const void *data, std::size_t size) { run(data, size, Z_NO_FLUSH); }
    void Finish() { run(nullptr, 0, Z_FINISH); }

private:
    void run(const void *data, std::size_t size, int flush);

    ByteSink &m_out;
    QByteArray m_buffer;
    z_stream m_z{};
};

// Sets the stream's data as it is, or deflated at level 9; memory or spool file as above.
void StoreStreamData(TPdfObjectTable &table, TPdfStreamObject &stream, QByteArray data);
void StoreDeflatedStreamData(TPdfObjectTable &table, TPdfStreamObject &stream, const QByteArray &plain);

} // namespace pdf
