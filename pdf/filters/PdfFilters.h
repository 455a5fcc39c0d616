#pragma once
// Decoders of the standard PDF stream filters, for stream data of loaded documents. Every decoder
// stops at the end of its input even when the end marker is missing, and every one counts its
// output against a decode budget: a small stream may decode to gigabytes, through one filter or
// through a chain of them.
#include "platform/Exception.h"

#include <QByteArray>

class QIODevice;

namespace pdf {

// Output limit of one decoded stream, all filters of its chain together.
inline constexpr qint64 kMaxDecodedStreamSize = qint64(256) * 1024 * 1024;

// Which limit a refused decoding ran out of: that of one stream, the budget of all the streams one
// load decodes, or that of all the page contents one document decodes.
enum class TDecodeScope { Stream, Load, Document };

// A size limit as the messages give it: whole megabytes as "256 MB", anything else in bytes.
QString SizeLimitText(qint64 limit);

// Raised when decoded data would pass its budget, or when memory for it runs out; the message
// names the limit.
class TDecodeLimitError : public platform::Exception {
public:
    explicit TDecodeLimitError(qint64 limit, TDecodeScope scope = TDecodeScope::Stream);
    TDecodeScope Scope() const { return m_scope; }

private:
    TDecodeScope m_scope;
};

// Bytes that decoders may still produce. One budget is shared by every filter of a chain (and
// may be shared by every stream a task decodes), so the whole chain stays within one limit.
class TDecodeBudget {
public:
    explicit TDecodeBudget(qint64 limit = kMaxDecodedStreamSize) : m_limit(limit), m_left(limit) {}
    // Counts bytes about to be written; TDecodeLimitError when they do not fit.
    void Take(qint64 bytes) {
        if (bytes > m_left)
            throw TDecodeLimitError(m_limit);
        m_left -= bytes;
    }
    qint64 Left() const { return m_left; }
    qint64 Limit() const { return m_limit; }

private:
    qint64 m_limit;
    qint64 m_left;
};

// FlateDecode: the whole input inflated by zlib. A zlib error raises "Cannot decode FlateDecode
// data"; data that ends without the end of the deflate stream gives what was decoded.
QByteArray FlateDecode(const QByteArray &input, TDecodeBudget &budget);
QByteArray FlateDecode(const QByteArray &input, qint64 limit = kMaxDecodedStreamSize);
// LZWDecode; earlyChange is the filter's /EarlyChange (on by default): the code length grows one
// code before the table needs it.
QByteArray LzwDecode(const QByteArray &input, TDecodeBudget &budget, bool earlyChange = true);
QByteArray LzwDecode(const QByteArray &input, qint64 limit = kMaxDecodedStreamSize, bool earlyChange = true);

// ASCIIHexDecode from the input's current position ("Illegal character <xx>").
void FilterStream(QIODevice &input, QIODevice &output);
// ASCII85Decode from the input's current position ("Illegal character <xx>").
void DetachValue(QIODevice &input, QIODevice &output);
// RunLengthDecode from the input's current position.
void IncFlushByte(QIODevice &input, QIODevice &output);

// Decodes the input with the named filter and writes the result at the output's position. The
// name is matched without case by what it contains (flatedecode, lzwdecode, asciihexdecode,
// ascii85decode, runlengthdecode, in this order); any other name writes nothing. Flate and LZW
// read the whole input from its start.
void LoadUnFlateLZW(QIODevice &input, QIODevice &output, const QByteArray &filterName);

// The same on byte arrays, the result held once; the output counts against the budget.
QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName, TDecodeBudget &budget);
QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName);

} // namespace pdf
