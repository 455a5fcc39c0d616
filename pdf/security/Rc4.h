#pragma once
// The RC4 stream cipher. The keystream runs on across Crypt calls, so a long stream can be
// encrypted chunk by chunk with the same result as in one call.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace pdf {

class Rc4 {
public:
    Rc4() = default;
    // Key schedule over 1 to 256 key bytes; throws "RC4: Invalid key length" otherwise.
    Rc4(const void *key, std::size_t length) { Init(key, length); }
    explicit Rc4(const QByteArray &key) { Init(key.constData(), std::size_t(key.size())); }
    ~Rc4() { Burn(); }
    Rc4(const Rc4 &) = delete;
    Rc4 &operator=(const Rc4 &) = delete;

    void Init(const void *key, std::size_t length);
    // XORs length bytes with the keystream; input and output may be the same buffer.
    void Crypt(const void *input, void *output, std::size_t length);
    void Crypt(QByteArray &data) {
        char *p = data.data(); // detaches first
        Crypt(p, p, std::size_t(data.size()));
    }
    // Back to the state right after Init.
    void Reset();
    // Overwrites the state so no key material stays in memory.
    void Burn();

    // Encrypts (or decrypts) data under a key in one step.
    static QByteArray Apply(const QByteArray &key, const QByteArray &data);

private:
    std::uint8_t m_s[256] = {};
    std::uint8_t m_initial[256] = {};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

} // namespace pdf
