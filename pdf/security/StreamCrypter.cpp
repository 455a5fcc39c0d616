/*
 * Encrypts one stream's data chunk by chunk. RC4 turns each chunk into the same number of bytes.
 * AES-128-CBC, through OpenSSL's EVP interface, puts the IV ahead of its first output, holds back
 * partial blocks between calls, and adds the padding in Final. Each crypter takes any number of
 * Update calls followed by one Final.
 */
#include "pdf/security/StreamCrypter.h"

#include "platform/Exception.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace pdf {

QByteArray Rc4StreamCrypter::Update(const char *data, qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    m_rc4.Crypt(data, out.data(), std::size_t(size));
    return out;
}

void RandomIv(unsigned char iv[16]) {
    // RAND_bytes reports success only by returning 1.
    if (RAND_bytes(iv, 16) != 1)
        throw platform::Exception("AES: no random data for the initialisation vector");
}

struct AesStreamCrypter::Ctx {
    EVP_CIPHER_CTX *ctx = nullptr;
};

AesStreamCrypter::AesStreamCrypter(const QByteArray &objectKey, const IvSource &iv) : m_ctx(new Ctx) {
    if (objectKey.size() != 16)
        throw platform::Exception("AES: invalid key length");
    // An empty IV source falls back to RandomIv.
    unsigned char ivBytes[16];
    (iv ? iv : IvSource(RandomIv))(ivBytes);
    m_pendingIv = QByteArray(reinterpret_cast<const char *>(ivBytes), 16);
    m_ctx->ctx = EVP_CIPHER_CTX_new();
    if (!m_ctx->ctx ||
        EVP_EncryptInit_ex(m_ctx->ctx, EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(objectKey.constData()), ivBytes) != 1)
        throw platform::Exception("AES: cannot set up the cipher");
}

AesStreamCrypter::~AesStreamCrypter() {
    if (m_ctx && m_ctx->ctx)
        EVP_CIPHER_CTX_free(m_ctx->ctx);
}

QByteArray AesStreamCrypter::Update(const char *data, qint64 size) {
    QByteArray out = m_pendingIv;
    m_pendingIv.clear();
    const qint64 head = out.size();
    // Room is left for one extra block, because CBC may release bytes held from earlier chunks. A
    // first Update of 20 bytes reserves 16 + 20 + 16 bytes and keeps 32 of them: the 16-byte IV
    // and one 16-byte cipher block, with 4 bytes still held.
    out.resize(head + size + 16);
    // EVP takes int lengths: feed large chunks in pieces
    qint64 written = head;
    qint64 done = 0;
    while (done < size) {
        const int piece = int(std::min<qint64>(size - done, 1 << 30));
        int n = 0;
        if (EVP_EncryptUpdate(m_ctx->ctx, reinterpret_cast<unsigned char *>(out.data() + written), &n,
                              reinterpret_cast<const unsigned char *>(data + done), piece) != 1)
            throw platform::Exception("AES: encryption failed");
        written += n;
        done += piece;
    }
    out.resize(written);
    return out;
}

QByteArray AesStreamCrypter::Final() {
    // When Update was never called, the IV is written here, so empty data still gives the IV plus
    // one padding block.
    QByteArray out = m_pendingIv;
    m_pendingIv.clear();
    const qint64 head = out.size();
    out.resize(head + 16);
    int n = 0;
    if (EVP_EncryptFinal_ex(m_ctx->ctx, reinterpret_cast<unsigned char *>(out.data() + head), &n) != 1)
        throw platform::Exception("AES: encryption failed");
    out.resize(head + n);
    return out;
}

} // namespace pdf
