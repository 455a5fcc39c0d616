/*
 * Checks the RC4 class in three ways: its keystream against known vectors, chunked Crypt calls
 * against one-shot Apply together with Reset replaying the keystream, and construction refusing
 * key lengths of 0 and 257.
 */
#include "pdf/security/Rc4.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

using pdf::Rc4;

namespace {

struct Rc4Vector {
    const char *key;
    int offset;
    const char *keystream; // 16 bytes at offset
};

// RFC 6229, keystream bytes at offsets 0, 16, 240 and 256.
const Rc4Vector kVectors[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
    {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
    {"0102030405060708090a", 0, "ede3b04643e586cc907dc21851709902"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
    {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0,
     "eaa6bd25880bf93d3f5d1e4ca2611d91"},
    {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
    {"833222772a", 16, "20f060c2f2e5126501d3d4fea10d5fc0"},
};

TEST(Rc4, KeystreamMatchesRfc6229) {
    for (const Rc4Vector &v : kVectors) {
        SCOPED_TRACE(std::string(v.key) + " @" + std::to_string(v.offset));
        // Encrypting zeros yields the keystream itself. For example, offset 240 needs 256 zeros,
        // and bytes 240 to 255 of the output are compared.
        QByteArray zeros(v.offset + 16, '\0');
        QByteArray out = Rc4::Apply(QByteArray::fromHex(v.key), zeros);
        EXPECT_EQ(out.mid(v.offset).toHex(), QByteArray(v.keystream));
    }
}

TEST(Rc4, ChunkedEqualsWholeAndResetReplays) {
    const QByteArray key = QByteArray::fromHex("0102030405060708090a");
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data.append(char(i * 7));
    const QByteArray whole = Rc4::Apply(key, data);

    Rc4 rc4(key);
    QByteArray chunked;
    // Chunk sizes run 1, 4, 13, 40, 121, 364, 96 and so on, so the cipher state must carry across
    // Crypt calls of uneven length. The last part may be shorter because mid clamps it.
    for (int pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 % 997 + 1) {
        QByteArray part = data.mid(pos, step);
        rc4.Crypt(part);
        chunked += part;
    }
    EXPECT_EQ(chunked, whole);

    // After Reset, the keystream starts again from the beginning, so crypting the ciphertext
    // recovers the data.
    rc4.Reset();
    QByteArray back = whole;
    rc4.Crypt(back);
    EXPECT_EQ(back, data); // RC4 decrypts by encrypting again
}

TEST(Rc4, RefusesKeyLengthsOutsideOneTo256) {
    const QByteArray big(257, 'k');
    // The buffer holds 257 bytes, so the length argument alone decides. Both 0 and 257 must throw
    // with this message, while 256, the upper bound, must not.
    for (std::size_t n : {std::size_t(0), std::size_t(257)}) {
        try {
            Rc4 rc4(big.constData(), n);
            FAIL() << "accepted length " << n;
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), "RC4: Invalid key length");
        }
    }
    EXPECT_NO_THROW(Rc4(big.constData(), 256));
}

} // namespace
