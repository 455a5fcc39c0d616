/*
 * Checks the standard security handler against fixed expectations: permission values per key type,
 * password padding, the /O and /U entries and keys for each revision, and AES string and stream
 * output decrypted independently with OpenSSL. Each test calls CreateKeys on its StandardSecurity
 * objects first, then reads entries and keys or encrypts with them. kFileId is shared, so results
 * differ only where a test changes the identifier on purpose. The stream test replaces the IV
 * source so that whole and chunked AES output can be compared byte for byte.
 */
#include "pdf/security/Rc4.h"
#include "pdf/security/StandardSecurity.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

using pdf::StandardSecurity;
using pdf::TPdfKeyType;
using pdf::TPdfProtectOptions;

namespace {

// A fixed 16-byte file identifier; the key and /U entry depend on it, so tests that compare them
// must all use the same value.
const QByteArray kFileId = QByteArray::fromHex("0123456789abcdeffedcba9876543210");

// Every permission option the tests use; with all of them both k40 and k128 reach -4, so the other
// cases show which bits each key type adds.
TPdfProtectOptions AllEight() {
    return {pdf::prPrint,      pdf::prModifyStructure, pdf::prInformationCopy, pdf::prEditAnnotations,
            pdf::prPrint12bit, pdf::prFillAnnotations, pdf::prExtractContent,  pdf::prAssemble};
}

TEST(StandardSecurity, PermissionValues) {
    // Granting only print and content extraction raises k40 from the empty set's -64 to -60, but
    // raises k128 and aes128 from -3904 to -3388, i.e. by 4 against 516, so extraction adds
    // nothing under k40; prAssemble alone likewise leaves k40 at -64.
    const TPdfProtectOptions album{pdf::prPrint, pdf::prExtractContent};
    struct Case {
        TPdfKeyType type;
        TPdfProtectOptions options;
        int expected;
    } cases[] = {
        {pdf::k40, album, -60},     {pdf::k128, album, -3388},          {pdf::aes128, album, -3388},
        {pdf::k40, AllEight(), -4}, {pdf::k128, AllEight(), -4},        {pdf::k40, {}, -64},
        {pdf::k128, {}, -3904},     {pdf::k40, {pdf::prAssemble}, -64},
    };
    // The key type is streamed into the failure message so a mismatch shows which case failed.
    for (const Case &c : cases)
        EXPECT_EQ(StandardSecurity::PermissionValue(c.type, c.options), c.expected) << int(c.type);
}

TEST(StandardSecurity, PadTruncFillsWithThePaddingString) {
    // An empty password yields the whole padding string; "abc" keeps its bytes and takes only the
    // first 32 - 3 = 29 padding bytes; a 40-byte password is cut to 32.
    EXPECT_EQ(StandardSecurity::PadTrunc(""), StandardSecurity::PadStr());
    EXPECT_EQ(StandardSecurity::PadTrunc("abc"), "abc" + StandardSecurity::PadStr().left(29));
    const QByteArray longPassword(40, 'x');
    EXPECT_EQ(StandardSecurity::PadTrunc(longPassword), QByteArray(32, 'x'));
    EXPECT_EQ(StandardSecurity::PadStr().toHex(),
              "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
}

TEST(StandardSecurity, EntriesAndKeysFollowRevision) {
    StandardSecurity r2, r3, r3OtherId, aes;
    r2.CreateKeys(pdf::k40, "owner", "user", {}, kFileId);
    r3.CreateKeys(pdf::k128, "owner", "user", {}, kFileId);
    r3OtherId.CreateKeys(pdf::k128, "owner", "user", {}, QByteArray(16, '\x11'));
    aes.CreateKeys(pdf::aes128, "owner", "user", {}, kFileId);

    // Revision 2 uses a 5-byte key and revision 3 a 16-byte one, while both entries stay 32 bytes.
    EXPECT_EQ(r2.EncryptionKey().size(), 5);
    EXPECT_EQ(r3.EncryptionKey().size(), 16);
    EXPECT_EQ(r2.OwnerEntry().size(), 32);
    EXPECT_EQ(r3.UserEntry().size(), 32);
    // revision 2: /U is the padding string under the document key; revision 3: 16 bytes + blanks
    EXPECT_EQ(r2.UserEntry(), pdf::Rc4::Apply(r2.EncryptionKey(), StandardSecurity::PadStr()));
    EXPECT_EQ(r3.UserEntry().right(16), QByteArray(16, ' '));
    // /O depends on passwords and key type only; the key and /U on the file identifier too
    EXPECT_EQ(r3.OwnerEntry(), r3OtherId.OwnerEntry());
    EXPECT_NE(r3.EncryptionKey(), r3OtherId.EncryptionKey());
    EXPECT_NE(r3.UserEntry(), r3OtherId.UserEntry());
    // aes128 derives exactly the revision 3 keys, but salts its object keys
    EXPECT_EQ(aes.EncryptionKey(), r3.EncryptionKey());
    EXPECT_EQ(aes.UserEntry(), r3.UserEntry());
    EXPECT_NE(aes.ObjectKey(7), r3.ObjectKey(7));
    // Object keys are the document key length plus five, capped at 16: 5 + 5 = 10 for revision 2,
    // and 16 + 5 capped to 16 for revision 3.
    EXPECT_EQ(r2.ObjectKey(7).size(), 10);
    EXPECT_EQ(r3.ObjectKey(7).size(), 16);
    // an empty owner password makes the owner key from the user password
    StandardSecurity noOwner, sameAsUser;
    noOwner.CreateKeys(pdf::k128, "", "user", {}, kFileId);
    sameAsUser.CreateKeys(pdf::k128, "user", "user", {}, kFileId);
    EXPECT_EQ(noOwner.OwnerEntry(), sameAsUser.OwnerEntry());
}

// Decrypts AES-128-CBC data laid out as a 16-byte IV followed by ciphertext, letting OpenSSL check
// and strip the block padding; a padding failure returns a marker string that differs from every
// plaintext the test compares against.
QByteArray AesDecrypt(const QByteArray &key, const QByteArray &data) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(data.constData());
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, k, iv);
    QByteArray out(data.size(), '\0');
    int n1 = 0, n2 = 0;
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n1,
                      reinterpret_cast<const unsigned char *>(data.constData() + 16), int(data.size() - 16));
    const int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data() + n1), &n2);
    EVP_CIPHER_CTX_free(ctx);
    return ok == 1 ? out.left(n1 + n2) : QByteArray("<bad padding>");
}

TEST(StandardSecurity, AesStringsCarryIvAndPadding) {
    StandardSecurity aes;
    aes.CreateKeys(pdf::aes128, "o", "u", {}, kFileId);
    for (int length : {0, 1, 15, 16, 17, 100}) {
        const QByteArray plain(length, 'a');
        const QByteArray enc = aes.CryptString(plain, 12);
        // Padding always adds 1 to 16 bytes after the 16-byte IV: length 0 or 15 becomes 16 + 16 =
        // 32, length 16 becomes 16 + 2 × 16 = 48.
        EXPECT_EQ(enc.size(), 16 + (length / 16 + 1) * 16) << length;
        EXPECT_EQ(enc.size(), aes.EncryptedLength(length));
        EXPECT_EQ(AesDecrypt(aes.ObjectKey(12), enc), plain) << length;
    }
    // a fresh random IV each time
    EXPECT_NE(aes.CryptString("same text", 3), aes.CryptString("same text", 3));
}

TEST(StandardSecurity, ChunkedStreamEncryptionEqualsWhole) {
    QByteArray data;
    for (int i = 0; i < 70000; ++i)
        data.append(char(i % 251));
    for (TPdfKeyType type : {pdf::k40, pdf::k128, pdf::aes128}) {
        StandardSecurity sec;
        sec.CreateKeys(type, "o", "u", {}, kFileId);
        // A fixed IV makes the whole-buffer and chunked aes128 encryptions start from the same
        // bytes, so their output can be compared.
        sec.SetIvSource([](unsigned char iv[16]) {
            for (int i = 0; i < 16; ++i)
                iv[i] = static_cast<unsigned char>(i * 13);
        });
        const QByteArray whole = sec.CryptData(data, 9);
        auto crypter = sec.NewStreamCrypter(9);
        QByteArray chunked;
        // 4099 is not a multiple of 16, so chunks end mid-block: 17 full chunks cover 69683 bytes
        // and the last holds 317, and the result must still equal the whole-buffer encryption.
        for (int pos = 0; pos < data.size(); pos += 4099)
            chunked += crypter->Update(data.mid(pos, 4099));
        chunked += crypter->Final();
        EXPECT_EQ(chunked, whole) << int(type);
        // OutputLength must give the final size from the plain length alone, matching the
        // whole-buffer result.
        EXPECT_EQ(whole.size(), crypter->OutputLength(data.size()));
    }
}

} // namespace
