/*
 * Computes the standard security handler's values from passwords and options. CreateKeys takes /P
 * from PermissionValue, then derives /O, then the document key from the padded user password, /O,
 * /P and the file identifier, then /U from that key, and stores all four. ObjectKey mixes the
 * document key with an object number, and NewStreamCrypter, CryptData and CryptString encrypt
 * under that key with RC4 or AES. Before CreateKeys the key is empty, so those calls throw on the
 * key length.
 */
#include "pdf/security/StandardSecurity.h"

#include "platform/Exception.h"
#include "platform/Md5.h"

#include <algorithm>
#include <cctype>

namespace pdf {
namespace {

QByteArray Md5Of(const QByteArray &data) {
    return platform::Md5::Digest(data);
}

// n further MD5 rounds, each over the first keyLength bytes of the previous digest.
QByteArray Md5Rounds(QByteArray digest, int rounds, int keyLength) {
    // With keyLength 5, each round hashes only 5 bytes of the previous 16-byte digest.
    for (int r = 0; r < rounds; ++r)
        digest = Md5Of(digest.left(keyLength));
    return digest;
}

QByteArray XorKey(const QByteArray &key, int value) {
    QByteArray k = key;
    for (char &c : k)
        c = char(std::uint8_t(c) ^ std::uint8_t(value));
    return k;
}

// RC4 once, then for revision 3 nineteen more passes with the key bytes XORed with the pass.
QByteArray Rc4Passes(const QByteArray &key, QByteArray data, int revision) {
    data = Rc4::Apply(key, data);
    // Pass i uses the key with every byte XORed with i; for example, pass 3 turns a key byte 0x10
    // into 0x13.
    if (revision >= 3)
        for (int i = 1; i <= 19; ++i)
            data = Rc4::Apply(XorKey(key, i), data);
    return data;
}

void AppendLe32(QByteArray &out, std::uint32_t v) {
    // Low byte first: -3900 is 0xFFFFF0C4 and is written as C4 F0 FF FF.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

const QByteArray &StandardSecurity::PadStr() {
    static const QByteArray pad =
        QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return pad;
}

QByteArray StandardSecurity::PadTrunc(const QByteArray &password) {
    QByteArray out = password.left(32);
    // An empty password gives the whole padding, while a 40-byte password is cut to 32 bytes and
    // gets no padding.
    out.append(PadStr().left(32 - out.size()));
    return out;
}

std::int32_t StandardSecurity::PermissionValue(TPdfKeyType keyType, TPdfProtectOptions options) {
    struct Bit {
        TPdfProtection member;
        std::int32_t value;
        bool revision3Only;
    };
    static constexpr Bit bits[] = {
        {prPrint, 4, false},
        {prModifyStructure, 8, false},
        {prInformationCopy, 16, false},
        {prEditAnnotations, 32, false},
        {prFillAnnotations, 256, true},
        {prExtractContent, 512, true},
        {prAssemble, 1024, true},
        {prPrint12bit, 2048, true},
    };
    const bool r2 = keyType == k40;
    // Options OR their bits into the base value. For k40 the 256 to 2048 bits are already set in
    // -64, so skipping the revision 3 entries leaves them set. For example, k128 with only prPrint
    // gives -3904 | 4 = -3900.
    std::int32_t p = r2 ? -64 : -3904;
    for (const Bit &b : bits)
        if (options.Has(b.member) && !(r2 && b.revision3Only))
            p |= b.value;
    return p;
}

QByteArray StandardSecurity::FileIdBytes(const QByteArray &hexFileId) {
    // Anything but exactly 32 hex digits throws, so fromHex always yields 16 bytes.
    const bool hex = hexFileId.size() == 32 && std::all_of(hexFileId.begin(), hexFileId.end(),
                                                           [](char c) { return std::isxdigit(uchar(c)); });
    if (!hex)
        throw platform::Exception("Invalid file identifier.");
    return QByteArray::fromHex(hexFileId);
}

void StandardSecurity::CreateKeys(TPdfKeyType keyType, const QByteArray &ownerPassword,
                                  const QByteArray &userPassword, TPdfProtectOptions options,
                                  const QByteArray &fileId) {
    m_keyType = keyType;
    m_permission = PermissionValue(keyType, options);
    const int revision = SecurityRevision(keyType);
    // The key length in bytes: 5 for revision 2, 16 otherwise.
    const int n = revision == 2 ? 5 : 16;
    const QByteArray paddedUser = PadTrunc(userPassword);

    // /O: RC4 of the padded user password under a key made from the owner password.
    QByteArray ownerDigest = Md5Of(PadTrunc(ownerPassword.isEmpty() ? userPassword : ownerPassword));
    if (revision >= 3)
        ownerDigest = Md5Rounds(ownerDigest, 50, n);
    // The owner key comes from the owner password, or from the user password when the owner one is
    // empty; only the first n digest bytes are used.
    m_owner = Rc4Passes(ownerDigest.left(n), paddedUser, revision);

    // Document key.
    QByteArray input = paddedUser + m_owner;
    AppendLe32(input, std::uint32_t(m_permission));
    input += fileId;
    QByteArray keyDigest = Md5Of(input);
    if (revision >= 3)
        keyDigest = Md5Rounds(keyDigest, 50, n);
    m_key = keyDigest.left(n);

    // /U
    if (revision == 2) {
        // Revision 2: /U is the 32-byte padding encrypted under the document key.
        m_user = Rc4::Apply(m_key, PadStr());
    } else {
        // Revision 3: a 16-byte digest of the padding and file identifier goes through Rc4Passes
        // and is then filled to 32 bytes with spaces.
        m_user = Rc4Passes(m_key, Md5Of(PadStr() + fileId), revision);
        m_user.append(QByteArray(16, ' '));
    }
}

int StandardSecurity::DictionaryVersion() const {
    switch (m_keyType) {
    case k40:
        return 1;
    case k128:
        return 2;
    case aes128:
        return 4;
    }
    return 1;
}

int StandardSecurity::DictionaryRevision() const {
    switch (m_keyType) {
    case k40:
        return 2;
    case k128:
        return 3;
    case aes128:
        return 4;
    }
    return 2;
}

QByteArray StandardSecurity::ObjectKey(std::uint32_t objectNumber, std::uint16_t generation) const {
    QByteArray input = m_key;
    // Three low bytes of the object number, then two of the generation, each low byte first.
    input.append(char(objectNumber & 0xFF));
    input.append(char((objectNumber >> 8) & 0xFF));
    input.append(char((objectNumber >> 16) & 0xFF));
    input.append(char(generation & 0xFF));
    input.append(char((generation >> 8) & 0xFF));
    if (UsesAes())
        input.append("sAlT", 4);
    // The length is the document key plus 5, at most 16: 10 bytes for a 5-byte key, 16 for a
    // 16-byte one.
    return Md5Of(input).left(std::min<qsizetype>(m_key.size() + 5, 16));
}

std::unique_ptr<StreamCrypter> StandardSecurity::NewStreamCrypter(std::uint32_t objectNumber) const {
    // The IV source is passed along, and AesStreamCrypter falls back to random bytes when it is
    // empty.
    if (UsesAes())
        return std::make_unique<AesStreamCrypter>(ObjectKey(objectNumber), m_iv);
    return std::make_unique<Rc4StreamCrypter>(ObjectKey(objectNumber));
}

QByteArray StandardSecurity::CryptData(const QByteArray &data, std::uint32_t objectNumber) const {
    // Empty RC4 data stays empty, but AES still yields the IV plus one padding block, 32 bytes in
    // all.
    if (data.isEmpty() && !UsesAes())
        return data;
    auto crypter = NewStreamCrypter(objectNumber);
    QByteArray out = crypter->Update(data);
    out += crypter->Final();
    return out;
}

QByteArray StandardSecurity::CryptString(const QByteArray &text, std::uint32_t objectNumber) const {
    return CryptData(text, objectNumber);
}

qint64 StandardSecurity::EncryptedLength(qint64 plainLength) const {
    // AES adds the 16-byte IV and pads to the next whole block: 20 bytes give 16 + 2*16 = 48, 32
    // give 64, and 0 give 32.
    return UsesAes() ? 16 + (plainLength / 16 + 1) * 16 : plainLength;
}

} // namespace pdf
