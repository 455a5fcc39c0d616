#pragma once
// Chunk-wise encryption of one stream or string, so that large image data can be encrypted
// while it is copied from the spool file into the PDF file.
#include "pdf/security/Rc4.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace pdf {

class StreamCrypter {
public:
    virtual ~StreamCrypter() = default;
    // Encrypts the next chunk and returns the bytes to write now.
    virtual QByteArray Update(const char *data, qint64 size) = 0;
    QByteArray Update(const QByteArray &data) { return Update(data.constData(), data.size()); }
    // The bytes that close the stream (block padding); empty for RC4.
    virtual QByteArray Final() = 0;
    // Size of the encrypted form of plainLength bytes.
    virtual qint64 OutputLength(qint64 plainLength) const = 0;
};

// RC4 under an object key: same length as the plain data.
class Rc4StreamCrypter final : public StreamCrypter {
public:
    explicit Rc4StreamCrypter(const QByteArray &objectKey) : m_rc4(objectKey) {}
    QByteArray Update(const char *data, qint64 size) override;
    QByteArray Final() override { return {}; }
    qint64 OutputLength(qint64 plainLength) const override { return plainLength; }

private:
    Rc4 m_rc4;
};

// Fills 16 bytes with an initialisation vector.
using IvSource = std::function<void(unsigned char iv[16])>;
// Random bytes from OpenSSL's generator; throws when it cannot deliver.
void RandomIv(unsigned char iv[16]);

// AES-128-CBC as the AESV2 crypt filter writes it: the 16-byte IV first, then the data with
// PKCS#5 padding (1 to 16 bytes, always present).
class AesStreamCrypter final : public StreamCrypter {
public:
    AesStreamCrypter(const QByteArray &objectKey, const IvSource &iv);
    ~AesStreamCrypter() override;
    AesStreamCrypter(const AesStreamCrypter &) = delete;
    AesStreamCrypter &operator=(const AesStreamCrypter &) = delete;
    QByteArray Update(const char *data, qint64 size) override;
    QByteArray Final() override;
    qint64 OutputLength(qint64 plainLength) const override { return 16 + (plainLength / 16 + 1) * 16; }

private:
    struct Ctx;
    std::unique_ptr<Ctx> m_ctx;
    QByteArray m_pendingIv; // written before the first cipher bytes
};

} // namespace pdf
