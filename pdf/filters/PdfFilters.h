#pragma once
// Decoders of the standard PDF stream filters, for stream data of loaded documents. Every decoder
// stops at the end of its input even when the end marker is missing, and Flate and LZW stop with
// an exception when the output would pass a size limit (a small stream may inflate to gigabytes).
#include <QByteArray>

class QIODevice;

namespace pdf {

// Output limit of one decoded stream.
inline constexpr qint64 kMaxDecodedStreamSize = qint64(256) * 1024 * 1024;

// FlateDecode: the whole input inflated by zlib. A zlib error raises "Cannot decode FlateDecode
// data"; data that ends without the end of the deflate stream gives what was decoded.
QByteArray FlateDecode(const QByteArray &input, qint64 limit = kMaxDecodedStreamSize);
// LZWDecode; earlyChange is the filter's /EarlyChange (on by default): the code length grows one
// code before the table needs it.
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

// The same on byte arrays.
QByteArray DecodeWithFilter(const QByteArray &data, const QByteArray &filterName);

} // namespace pdf
