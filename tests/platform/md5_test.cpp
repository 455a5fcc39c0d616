/*
 * Checks Md5 against the standard digests of seven strings, from empty to 80 digits. It also
 * checks that feeding data in pieces gives the same digest as one call, and that there is an
 * upper-case hex form.
 */
#include "platform/Md5.h"

#include <gtest/gtest.h>

TEST(Md5, Rfc1321Suite) {
    const std::pair<const char *, const char *> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[input, digest] : cases)
        EXPECT_EQ(platform::Md5::Digest(input).toHex(), QByteArray(digest)) << input;
}

// 1000 bytes in pieces of 37 make 27 full pieces and a last piece of 1 byte, so the 64-byte blocks
// straddle the pieces. Final gives 16 raw bytes, which are compared with Digest's array.
TEST(Md5, IncrementalUpdatesEqualOneShot) {
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(char(i * 7));
    platform::Md5 m;
    for (int i = 0; i < data.size(); i += 37)
        m.Update(data.mid(i, 37));
    auto d = m.Final();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(d.data()), 16), platform::Md5::Digest(data));
    EXPECT_EQ(platform::Md5::HexDigestUpper("abc"), QByteArray("900150983CD24FB0D6963F7D28E17F72"));
}
