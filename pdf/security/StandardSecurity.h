#pragma once
// The standard security handler: permission value, the /O and /U entries, the document key
// (revisions 2 and 3; AESV2 uses the revision 3 keys) and the per-object encryption of strings
// and streams with RC4 or AES-128-CBC.
#include "pdf/document/PdfDocTypes.h"
#include "pdf/security/StreamCrypter.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

namespace pdf {

class StandardSecurity {
public:
    // The 32-byte password padding of the standard security handler.
    static const QByteArray &PadStr();
    // The first min(32, length) bytes of the password followed by the start of PadStr: 32 bytes.
    static QByteArray PadTrunc(const QByteArray &password);
    // /P: the base value of the key type with the bits of the options that apply to it.
    static std::int32_t PermissionValue(TPdfKeyType keyType, TPdfProtectOptions options);
    // 2 for k40, else 3: the revision whose key algorithms are used.
    static int SecurityRevision(TPdfKeyType keyType) { return keyType == k40 ? 2 : 3; }
    // 32 hexadecimal digits read as 16 bytes; throws on anything else.
    static QByteArray FileIdBytes(const QByteArray &hexFileId);

    // Computes P, O, the document key and U. fileId: the 16 raw bytes of the file identifier.
    void CreateKeys(TPdfKeyType keyType, const QByteArray &ownerPassword, const QByteArray &userPassword,
                    TPdfProtectOptions options, const QByteArray &fileId);

    TPdfKeyType KeyType() const { return m_keyType; }
    bool UsesAes() const { return m_keyType == aes128; }
    // The Encrypt dictionary's /V and /R.
    int DictionaryVersion() const;
    int DictionaryRevision() const;
    std::int32_t Permission() const { return m_permission; }
    const QByteArray &OwnerEntry() const { return m_owner; }
    const QByteArray &UserEntry() const { return m_user; }
    const QByteArray &EncryptionKey() const { return m_key; }

    // Key for the data of one indirect object (generation 0 after renumbering).
    QByteArray ObjectKey(std::uint32_t objectNumber, std::uint16_t generation = 0) const;
    // The encrypted bytes of a string held by the given object. RC4 leaves empty text empty;
    // AES always writes IV and padding, which readers decrypt back to the empty text.
    QByteArray CryptString(const QByteArray &text, std::uint32_t objectNumber) const;
    // A chunk-wise encrypter for the data of the given stream object.
    std::unique_ptr<StreamCrypter> NewStreamCrypter(std::uint32_t objectNumber) const;
    // Whole data at once (small streams).
    QByteArray CryptData(const QByteArray &data, std::uint32_t objectNumber) const;
    // Stored length of plainLength bytes of stream data.
    qint64 EncryptedLength(qint64 plainLength) const;

    // Tests pin the AES initialisation vectors through this; by default they are random.
    void SetIvSource(IvSource source) { m_iv = std::move(source); }

private:
    TPdfKeyType m_keyType = k40;
    std::int32_t m_permission = -64;
    QByteArray m_owner;
    QByteArray m_user;
    QByteArray m_key;
    IvSource m_iv;
};

} // namespace pdf
