/*
 * Tests small string, path and file helpers: diacritic stripping, separator collapsing, file-name
 * sanitizing and extension removal, file size in KB with a 32-bit byte count, and brace-wrapped
 * GUID strings.
 */
#include "platform/CommonHelpers.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(CommonHelpers, StripPolishDiacritics) {
    EXPECT_EQ(StripPolishDiacritics(QString::fromUtf8("Zażółć gęślą jaźń ĄĘÓŚŁŻŹĆŃ")),
              QString("Zazolc gesla jazn AEOSLZZCN"));
    const QString other = QString::fromUtf8("Plain text, äöü € 中");
    // Characters that are not Polish diacritics pass through unchanged, including other accented
    // letters, symbols and CJK.
    EXPECT_EQ(StripPolishDiacritics(other), other);
}

TEST(CommonHelpers, CollapseDoubleSeparators) {
    // Each non-overlapping pair of slashes becomes one, in a single pass. So "///" gives "//", and
    // "////" gives "//" as well.
    const std::pair<const char *, const char *> cases[] = {
        {"/home/a//b.jpg", "/home/a/b.jpg"}, {"a///b", "a//b"}, {"a////b", "a//b"}, {"//x", "/x"}, {"a/b", "a/b"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CollapseDoubleBackslashes(in), QString(out)) << in;
}

TEST(CommonHelpers, SanitizeAndFileNameWithoutExt) {
    EXPECT_EQ(SanitizeFileName("a\\b/c:d*e?f\"g<h>i|j k."), QString("a_b_c_d_e_f_g_h_i_j k."));
    // Only the last dot of the file name counts. A name that is all extension gives an empty
    // string, and a dot in a folder name is ignored.
    const std::pair<const char *, const char *> cases[] = {{"/x/wakacje.2019.jpg", "wakacje.2019"},
                                                           {"/x/README", "README"},
                                                           {"/x/.jpg", ""},
                                                           {"/x.y/name", "name"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FileNameWithoutExt(in), QString(out)) << in;
}

TEST(CommonHelpers, FileSizeKBAndGuid) {
    quint32 bytes = 7;
    // For a missing file, the size is 0 and the byte count is overwritten with 0 rather than left
    // at 7.
    EXPECT_EQ(FileSizeKB(testsupport::TestDir() + "missing", bytes), 0.0L);
    EXPECT_EQ(bytes, 0u);
    QString path = testsupport::TestDir() + "f.bin";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    f.close();
    // A KB is 1024 bytes here: 1536 / 1024 = 1.5.
    EXPECT_EQ(FileSizeKB(path, bytes), 1.5L);
    EXPECT_EQ(bytes, 1536u);
    // A sparse 5 GiB file: the size in KB is exact, bytes holds the low 32 bits.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(5LL << 30));
    f.close();
    // 5 << 30 bytes is 5368709120, which is 5242880 KB. The low 32 bits are 5368709120 -
    // 4294967296 = 1073741824.
    EXPECT_EQ(FileSizeKB(path, bytes), static_cast<long double>(5 << 20));
    EXPECT_EQ(bytes, static_cast<quint32>((5ULL << 30) & 0xFFFFFFFF));

    QString a = NewGuidString(), b = NewGuidString();
    // 38 characters, including the opening and closing braces.
    EXPECT_EQ(a.size(), 38);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith('{') && a.endsWith('}') && a == a.toUpper());
}
