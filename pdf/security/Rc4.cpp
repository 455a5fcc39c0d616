/*
 * Implements the RC4 key schedule and keystream. A copy of the scheduled state is kept so Reset
 * can restart the keystream without the key, and Burn overwrites both copies.
 */
#include "pdf/security/Rc4.h"

#include "platform/Exception.h"

#include <cstring>
#include <utility>

namespace pdf {

void Rc4::Init(const void *key, std::size_t length) {
    // An empty key, or one over 256 bytes, is refused before any key byte is read.
    if (length < 1 || length > 256)
        throw platform::Exception("RC4: Invalid key length");
    const auto *k = static_cast<const std::uint8_t *>(key);
    for (int n = 0; n < 256; ++n)
        m_s[n] = std::uint8_t(n);
    std::uint8_t j = 0;
    for (int n = 0; n < 256; ++n) {
        j = std::uint8_t(j + m_s[n] + k[std::size_t(n) % length]);
        std::swap(m_s[n], m_s[j]);
    }
    std::memcpy(m_initial, m_s, sizeof m_s);
    m_i = m_j = 0;
}

void Rc4::Crypt(const void *input, void *output, std::size_t length) {
    const auto *in = static_cast<const std::uint8_t *>(input);
    auto *out = static_cast<std::uint8_t *>(output);
    // Working on local copies and storing them back makes the next call continue the same
    // keystream.
    std::uint8_t i = m_i, j = m_j;
    for (std::size_t n = 0; n < length; ++n) {
        i = std::uint8_t(i + 1);
        j = std::uint8_t(j + m_s[i]);
        std::swap(m_s[i], m_s[j]);
        out[n] = in[n] ^ m_s[std::uint8_t(m_s[i] + m_s[j])];
    }
    m_i = i;
    m_j = j;
}

void Rc4::Reset() {
    std::memcpy(m_s, m_initial, sizeof m_s);
    m_i = m_j = 0;
}

void Rc4::Burn() {
    // volatile so the wipe is not optimised away before destruction
    volatile std::uint8_t *s = m_s;
    volatile std::uint8_t *c = m_initial;
    for (int n = 0; n < 256; ++n) {
        s[n] = 0xFF;
        c[n] = 0xFF;
    }
    m_i = m_j = 0;
}

QByteArray Rc4::Apply(const QByteArray &key, const QByteArray &data) {
    Rc4 rc4(key);
    QByteArray out = data;
    // Gives out its own buffer, so crypting in place leaves the caller's data untouched. The same
    // call also decrypts, since RC4 is its own inverse.
    out.detach();
    rc4.Crypt(out);
    return out;
}

} // namespace pdf
