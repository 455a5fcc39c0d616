/*
 * Computes MD5 digests incrementally. Update may be called any number of times and holds a partial
 * 64-byte block in m_buffer until it is full; Final finishes the hash. Digest and HexDigestUpper
 * do the whole job in one call.
 */
#pragma once
// MD5 (RFC 1321).
#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class Md5 {
public:
    Md5();
    void Update(const void *data, std::size_t size);
    void Update(const QByteArray &data) { Update(data.constData(), static_cast<std::size_t>(data.size())); }
    std::array<std::uint8_t, 16> Final();

    static QByteArray Digest(const QByteArray &data);
    // 32 upper-case hexadecimal digits.
    static QByteArray HexDigestUpper(const QByteArray &data);

private:
    void transform(const std::uint8_t block[64]);
    std::uint32_t m_state[4];
    std::uint64_t m_length = 0;
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
};

} // namespace platform
