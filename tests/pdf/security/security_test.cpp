#include "MiniPdf.h"
#include "TestSupport.h"
#include "pdf/security/Rc4.h"
#include "pdf/security/StandardSecurity.h"
#include "platform/Exception.h"

#include <QFile>
#include <gtest/gtest.h>
#include <openssl/evp.h>

using pdf::StandardSecurity;
using pdf::TPdfKeyType;
using pdf::TPdfProtectOptions;
using testsupport::RunTool;

namespace {

const QByteArray kFileId = QByteArray::fromHex("0123456789abcdeffedcba9876543210");

TPdfProtectOptions AllEight() {
    return {pdf::prPrint,      pdf::prModifyStructure, pdf::prInformationCopy, pdf::prEditAnnotations,
            pdf::prPrint12bit, pdf::prFillAnnotations, pdf::prExtractContent,  pdf::prAssemble};
}

TEST(StandardSecurity, PermissionValues) {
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
    for (const Case &c : cases)
        EXPECT_EQ(StandardSecurity::PermissionValue(c.type, c.options), c.expected) << int(c.type);
}

TEST(StandardSecurity, PadTruncFillsWithThePaddingString) {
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
    EXPECT_EQ(r2.ObjectKey(7).size(), 10);
    EXPECT_EQ(r3.ObjectKey(7).size(), 16);
    // an empty owner password makes the owner key from the user password
    StandardSecurity noOwner, sameAsUser;
    noOwner.CreateKeys(pdf::k128, "", "user", {}, kFileId);
    sameAsUser.CreateKeys(pdf::k128, "user", "user", {}, kFileId);
    EXPECT_EQ(noOwner.OwnerEntry(), sameAsUser.OwnerEntry());
}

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
        sec.SetIvSource([](unsigned char iv[16]) {
            for (int i = 0; i < 16; ++i)
                iv[i] = static_cast<unsigned char>(i * 13);
        });
        const QByteArray whole = sec.CryptData(data, 9);
        auto crypter = sec.NewStreamCrypter(9);
        QByteArray chunked;
        for (int pos = 0; pos < data.size(); pos += 4099)
            chunked += crypter->Update(data.mid(pos, 4099));
        chunked += crypter->Final();
        EXPECT_EQ(chunked, whole) << int(type);
        EXPECT_EQ(whole.size(), crypter->OutputLength(data.size()));
    }
}

// A one-page document with an encrypted content stream, an encrypted Info title and an
// encrypted hex string, assembled by hand around the handler's entries.
struct ProtectedFile {
    QString path;
    QByteArray key;
};

ProtectedFile WriteProtectedPdf(TPdfKeyType type, const QByteArray &owner, const QByteArray &user,
                                TPdfProtectOptions options) {
    StandardSecurity sec;
    sec.CreateKeys(type, owner, user, options, kFileId);
    testpdf::MiniPdf pdf;
    const int catalog = pdf.Add("<< /Type /Catalog /Pages 3 0 R >>");
    QByteArray encrypt = "<< /Filter /Standard ";
    if (type == pdf::aes128)
        encrypt += "/StmF /StdCF /V 4 /R 4 /CF << /StdCF << /Length 16 /CFM /AESV2 /AuthEvent /DocOpen >> >> "
                   "/StrF /StdCF /Length 128 ";
    else
        encrypt += "/V " + QByteArray::number(sec.DictionaryVersion()) + " /R " +
                   QByteArray::number(sec.DictionaryRevision()) + (type == pdf::k128 ? " /Length 128 " : " ");
    encrypt += "/P " + QByteArray::number(sec.Permission()) + " /O " + testpdf::Hex(sec.OwnerEntry()) +
               " /U " + testpdf::Hex(sec.UserEntry()) + " >>";
    pdf.Add(encrypt);
    pdf.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 6 0 R >> >> "
            "/Contents 5 0 R >>");
    const QByteArray content =
        "BT /F1 12 Tf 10 50 Td (Hello protected) Tj 0 -20 Td <48657820737472696e67> Tj ET";
    pdf.AddStream("", sec.CryptData(content, 5));
    pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Add("<< /Title " + testpdf::Hex(sec.CryptString("Secret title", 7)) + " >>");
    const QByteArray id = testpdf::Hex(kFileId);
    const QString path = testsupport::TestDir() + "protected.pdf";
    pdf.Save(path, catalog, "/Info 7 0 R /Encrypt 2 0 R /ID [" + id + " " + id + "]",
             type == pdf::aes128 ? "1.6" : "1.5");
    return {path, sec.EncryptionKey()};
}

struct QpdfCase {
    TPdfKeyType type;
    const char *revisionLine;
    const char *permissionLine;
    const char *method; // qpdf names the method for crypt filters only
};

class ProtectedWithQpdf : public ::testing::TestWithParam<QpdfCase> {};

TEST_P(ProtectedWithQpdf, OpensWithEitherPasswordDecryptsAndRefusesAWrongOne) {
    const QpdfCase &c = GetParam();
    const TPdfProtectOptions album{pdf::prPrint, pdf::prExtractContent};
    const ProtectedFile file = WriteProtectedPdf(c.type, "owner-pw", "user-pw", album);
    const QString &path = file.path;
    testsupport::KeepArtifact(path);

    for (const char *password : {"user-pw", "owner-pw"}) {
        auto show = RunTool(
            "qpdf", {"--show-encryption", "--show-encryption-key", QString("--password=") + password, path});
        ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
        EXPECT_TRUE(show.out.contains(c.revisionLine)) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains(c.permissionLine)) << show.out.toStdString();
        // the key qpdf derives from the password is ours, 5 or 16 bytes
        EXPECT_TRUE(show.out.contains("Encryption key = " + file.key.toHex() + "\n"))
            << show.out.toStdString();
        if (*c.method)
            EXPECT_TRUE(show.out.contains(c.method)) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains("print low resolution: allowed")) << show.out.toStdString();
        EXPECT_TRUE(show.out.contains("modify document assembly: not allowed")) << show.out.toStdString();
    }
    auto check = RunTool("qpdf", {"--check", "--password=user-pw", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    const QString plain = testsupport::TestDir() + "plain.pdf";
    auto decrypt = RunTool("qpdf", {"--decrypt", "--password=owner-pw", path, plain});
    ASSERT_EQ(decrypt.exitCode, 0) << decrypt.err.toStdString();
    EXPECT_TRUE(testsupport::QpdfClean(plain));
    EXPECT_EQ(testsupport::PdfText(plain).simplified(), "Hello protected Hex string");
    EXPECT_EQ(testsupport::PdfText(path, "user-pw").simplified(), "Hello protected Hex string");
    auto info = RunTool("pdfinfo", {plain});
    EXPECT_TRUE(info.out.contains("Secret title")) << info.out.toStdString();

    auto wrong = RunTool("qpdf", {"--check", "--password=wrong", path});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE((wrong.out + wrong.err).contains("invalid password"))
        << (wrong.out + wrong.err).toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeyTypes, ProtectedWithQpdf,
                         ::testing::Values(QpdfCase{pdf::k40, "R = 2", "P = -60", ""},
                                           QpdfCase{pdf::k128, "R = 3", "P = -3388", ""},
                                           QpdfCase{pdf::aes128, "R = 4", "P = -3388",
                                                    "stream encryption method: AESv2"}));

TEST(StandardSecurity, EmptyUserPasswordOpensWithoutAsking) {
    const QString path = WriteProtectedPdf(pdf::k128, "owner-pw", "", {}).path;
    EXPECT_TRUE(testsupport::QpdfClean(path));
    EXPECT_EQ(testsupport::PdfText(path).simplified(), "Hello protected Hex string");
}

} // namespace
