#pragma once
// Little-endian values at a byte offset of a buffer; the caller has checked the bounds.
#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace import {

inline uint16_t u16(const QByteArray &d, qsizetype at) {
    return qFromLittleEndian<uint16_t>(d.constData() + at);
}
inline uint32_t u32(const QByteArray &d, qsizetype at) {
    return qFromLittleEndian<uint32_t>(d.constData() + at);
}
inline double f64(const QByteArray &d, qsizetype at) {
    double v;
    std::memcpy(&v, d.constData() + at, sizeof v);
    return qFromLittleEndian(v);
}

} // namespace import
