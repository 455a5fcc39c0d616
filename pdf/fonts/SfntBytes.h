#pragma once
// Big-endian reads and writes on font table bytes. Reads check their bounds and give 0 outside the data,
// so that a damaged table can never make the reader step outside its buffer.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace pdf::sfnt {

inline bool Has(const QByteArray &b, size_t offset, size_t length) {
    const size_t size = static_cast<size_t>(b.size());
    return offset <= size && length <= size - offset;
}

inline uint8_t U8(const QByteArray &b, size_t offset) {
    return Has(b, offset, 1) ? static_cast<uint8_t>(b[static_cast<qsizetype>(offset)]) : 0;
}

inline uint16_t U16(const QByteArray &b, size_t offset) {
    if (!Has(b, offset, 2))
        return 0;
    return static_cast<uint16_t>((U8(b, offset) << 8) | U8(b, offset + 1));
}

inline int16_t S16(const QByteArray &b, size_t offset) {
    return static_cast<int16_t>(U16(b, offset));
}

inline uint32_t U32(const QByteArray &b, size_t offset) {
    if (!Has(b, offset, 4))
        return 0;
    return (uint32_t(U16(b, offset)) << 16) | U16(b, offset + 2);
}

inline void AppendU16(QByteArray &b, uint16_t v) {
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

inline void AppendU32(QByteArray &b, uint32_t v) {
    AppendU16(b, static_cast<uint16_t>(v >> 16));
    AppendU16(b, static_cast<uint16_t>(v & 0xFFFF));
}

// Overwrites two bytes in place; nothing happens when they lie outside the data.
inline void SetU16(QByteArray &b, size_t offset, uint16_t v) {
    if (!Has(b, offset, 2))
        return;
    b[static_cast<qsizetype>(offset)] = static_cast<char>(v >> 8);
    b[static_cast<qsizetype>(offset + 1)] = static_cast<char>(v & 0xFF);
}

inline void PadTo4(QByteArray &b) {
    while (b.size() % 4 != 0)
        b.append('\0');
}

} // namespace pdf::sfnt
