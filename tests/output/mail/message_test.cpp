// The album e-mail as mail readers see it: headers, RFC 2047 texts, the attachment's bytes, and
// the message read piece by piece as it is sent.
#include "output/mail/MailMessage.h"

#include "output/mail/AddressField.h"
#include "output/mail/MailSender.h"

#include "MailTestSupport.h"
#include "platform/Clock.h"
#include "platform/Exception.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>

#include <utility>

using namespace mailtest;

namespace {

// Sample content that exercises encoding: the sender name, subject and body hold Polish letters;
// the body mixes bare LF with CRLF and has a line holding only a dot, and the round-trip tests
// below expect that line back unchanged.
mail::MailContent SampleContent() {
    mail::MailContent c;
    c.From = {QStringLiteral("Jan Żółć"), QStringLiteral("jan@example.test")};
    c.To = QStringLiteral("ola@example.test");
    c.Subject = QStringLiteral("Album: Wakacje nad jeziorem Łebsko");
    c.Body = QStringLiteral("Cześć,\nw załączniku album.\r\nPozdrawiam\n.\nkoniec");
    return c;
}

// Keeps the bytes before the first CRLF CRLF, which is the header block, and splits them on CRLF;
// a folded header's continuation lines stay separate entries that start with whitespace. If there
// is no blank line, indexOf gives -1 and left(-1) keeps the whole array.
QStringList HeaderLines(const QByteArray &message) {
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    return QString::fromLatin1(head).split(QStringLiteral("\r\n"));
}

} // namespace

// Headers must stay ASCII, so non-ASCII or risky text has to come out as RFC 2047 encoded words.
TEST(MailMessage, HeaderTextEncoding) {
    // Plain ASCII that cannot be mistaken for an encoded word passes through unchanged.
    EXPECT_EQ(mail::EncodeHeaderText(QStringLiteral("Album: Summer 2024")), "Album: Summer 2024");
    // Texts that look like encoded words are encoded, so readers do not decode them.
    EXPECT_TRUE(mail::EncodeHeaderText(QStringLiteral("=?utf-8?B?eA==?=")).startsWith("=?utf-8?B?"));

    // Long Polish text with characters outside the BMP: words of at most 75 characters, no
    // character cut in two (each word decodes as valid UTF-8 on its own).
    const QString text = QString(QStringLiteral("Zażółć gęślą jaźń 📷 ")).repeated(8);
    // The words are separated by folding, so splitting on LF and trimming drops the CR and the
    // leading space of each word.
    const QByteArray encoded = mail::EncodeHeaderText(text);
    QString decoded;
    const QList<QByteArray> words = encoded.split('\n');
    // The 20-character phrase repeated 8 times, with 2-byte letters and a 4-byte emoji, cannot fit
    // in three 75-character words.
    EXPECT_GT(words.size(), 3);
    for (QByteArray w : words) {
        w = w.trimmed();
        EXPECT_LE(w.size(), 75);
        ASSERT_TRUE(w.startsWith("=?utf-8?B?") && w.endsWith("?=")) << w.constData();
        // Strips the 10-character "=?utf-8?B?" prefix and the 2-character "?=" suffix; for the
        // 16-character word above, mid(10, 4) leaves the 4-character Base64 payload.
        const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
        const QString part = QString::fromUtf8(bytes);
        // A word ending mid-character would decode with replacement characters, so re-encoding
        // would not give back the same bytes.
        EXPECT_EQ(part.toUtf8(), bytes) << "a character was split";
        decoded += part;
    }
    // The spaces of the text live inside the encoded payloads, so trimming the words loses none of
    // them and the joined parts must equal the input exactly.
    EXPECT_EQ(decoded, text);
}

TEST(MailMessage, NameTemplates) {
    struct Case {
        const char *templ, *expected;
    } cases[] = {
        {"Album: {name}", "Album: Wakacje"},
        {"{name} i {name}", "Wakacje i Wakacje"},
        {"Album: {Name} {NAME}", "Album: {Name} {NAME}"},
        {"Bez nazwy", "Bez nazwy"},
        {"", ""},
    };
    // {name} is replaced at each occurrence and only in that exact lower-case spelling; other
    // spellings and text without a placeholder stay as written, and an empty template stays empty.
    for (const Case &c : cases)
        EXPECT_EQ(mail::ApplyNameTemplate(QString::fromUtf8(c.templ), QStringLiteral("Wakacje")),
                  QString::fromUtf8(c.expected))
            << c.templ;
}

TEST(MailMessage, PlainTextWithoutAttachments) {
    mail::MailContent c = SampleContent();
    // The Date header checked below is this instant: 5 March 2024 07:08:09 at an offset of 3600
    // seconds, which is written as +0100.
    const platform::PinnedClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone(3600)));
    const QByteArray m = mail::BuildMailMessage(c);
    const QStringList headers = HeaderLines(m);
    EXPECT_TRUE(headers.contains(QStringLiteral("Date: Tue, 5 Mar 2024 07:08:09 +0100")))
        << headers.join('\n').toStdString();
    EXPECT_TRUE(headers.contains(QStringLiteral("MIME-Version: 1.0")));
    // Without attachments the message is a single text part, so no multipart type or boundary
    // appears anywhere.
    EXPECT_FALSE(m.contains("multipart"));
    // filter keeps the header lines that begin with Cc:, and there must be none of them.
    EXPECT_FALSE(headers.filter(QRegularExpression("^Cc:")).size()) << "an empty copy field adds no Cc";

    // ParseMail gives the message as a mail reader sees it: decoded headers, parts and the defects
    // the reader found.
    const QJsonObject mail = ParseMail(m);
    EXPECT_EQ(mail["content_type"].toString(), "text/plain");
    EXPECT_EQ(mail["charset"].toString(), "utf-8");
    EXPECT_EQ(mail["subject"].toString(), c.Subject);
    // The encoded display name must decode back to the original Polish letters.
    EXPECT_EQ(mail["from"].toString(), QStringLiteral("Jan Żółć <jan@example.test>"));
    EXPECT_EQ(mail["to"].toString(), "ola@example.test");
    EXPECT_TRUE(mail["cc"].isNull());
    // Lf turns every line break into LF, so the mixed CRLF and LF of the sample body compare
    // equal.
    EXPECT_EQ(Lf(mail["body"].toString()),
              QStringLiteral("Cześć,\nw załączniku album.\nPozdrawiam\n.\nkoniec"));
    // An empty defect list means the reader accepted the structure without any repairs.
    EXPECT_TRUE(mail["defects"].toArray().isEmpty());
}

TEST(MailMessage, AttachmentRoundTrip) {
    const QString dir = testsupport::TestDir();
    // CR LF and bare LF near the start, followed by 70000 binary bytes, so any line-ending
    // conversion or text handling of the attachment would change its bytes.
    const QByteArray pdf = "%PDF-1.5\r\n%vPlC\n" + BinaryBlob(70000);
    // The file name mixes Polish letters, spaces and double quotes, all of which need escaping or
    // encoding in the header.
    const QString pdfPath = dir + "Wakacje łąka \"2024\".pdf";
    WriteFile(pdfPath, pdf);
    const QByteArray zip = BinaryBlob(1000);
    const QString zipPath = dir + "plain name.zip";
    WriteFile(zipPath, zip);

    mail::MailContent c = SampleContent();
    c.Cc = QStringLiteral("Łucja Nowak <lucja@example.test>");
    c.Attachments = {pdfPath, zipPath};
    const QByteArray m = mail::BuildMailMessage(c);
    // Splitting on LF leaves the CR on each line, so 999 means 998 characters plus CR, the SMTP
    // limit of 1000 including CRLF.
    for (const QByteArray &line : m.split('\n'))
        EXPECT_LE(line.size(), 999) << "line too long for SMTP";

    const QJsonObject mail = ParseMail(m);
    EXPECT_EQ(mail["content_type"].toString(), "multipart/mixed");
    EXPECT_EQ(mail["subject"].toString(), c.Subject);
    EXPECT_EQ(mail["cc"].toString(), QStringLiteral("Łucja Nowak <lucja@example.test>"));
    EXPECT_EQ(Lf(mail["body"].toString()),
              QStringLiteral("Cześć,\nw załączniku album.\nPozdrawiam\n.\nkoniec"));
    const QJsonArray parts = mail["parts"].toArray();
    // One text part for the body, followed by one part for each attachment in the order given.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject()["content_type"].toString(), "text/plain");
    const QJsonObject first = parts[1].toObject();
    // The media type follows the file extension: .pdf becomes application/pdf and .zip becomes
    // application/zip.
    EXPECT_EQ(first["content_type"].toString(), "application/pdf");
    EXPECT_EQ(first["filename"].toString(), QStringLiteral("Wakacje łąka \"2024\".pdf"));
    EXPECT_EQ(QByteArray::fromBase64(first["data"].toString().toLatin1()), pdf);
    const QJsonObject second = parts[2].toObject();
    EXPECT_EQ(second["content_type"].toString(), "application/zip");
    EXPECT_EQ(second["filename"].toString(), "plain name.zip");
    EXPECT_EQ(QByteArray::fromBase64(second["data"].toString().toLatin1()), zip);
}

TEST(MailMessage, AttachmentNamesReadExactlyInEveryReader) {
    // Both of Python's policies stand for the readers: the current one and the older one, which
    // takes a name only in the RFC 2231 form.
    const QString dir = testsupport::TestDir() + "names/";
    QDir().mkpath(dir);
    // The names cover Polish letters, MIME special characters, a name too long for one header line
    // with an emoji, a name that looks like an encoded word, double quotes, backslashes and a
    // plain ASCII name.
    const QString names[] = {
        QStringLiteral("Wakacje łąka.pdf"),
        QStringLiteral("Zażółć gęślą jaźń; \"cudzysłów\" (nawias) 100% = 'apostrof' *gwiazdka*.pdf"),
        QStringLiteral("Album z wakacji nad morzem w Łebie i w Gdańsku — część druga, zdjęcia Żanety "
                       "i Łukasza 📷 2024.pdf"),
        QStringLiteral("=?utf-8?B?eA==?=.pdf"),
        QStringLiteral("Album \"lato\" 2024.pdf"),
        QStringLiteral("Lato\\2024 \\\"x\\\".pdf"),
        QStringLiteral("plain name.zip"),
    };
    mail::MailContent c = SampleContent();
    for (const QString &name : names) {
        // Each file holds its own name in UTF-8, so the data check below also shows that each part
        // carries the right file.
        WriteFile(dir + name, name.toUtf8());
        c.Attachments << dir + name;
    }
    const QByteArray m = mail::BuildMailMessage(c);
    for (const QByteArray &line : m.split('\n')) {
        EXPECT_LE(line.size(), 999) << "line too long for SMTP";
        // 79 allows the 78-character header line limit plus the CR that splitting on LF leaves
        // behind.
        if (line.startsWith("Content-Disposition:") || line.startsWith(" filename"))
            EXPECT_LE(line.size(), 79) << line.constData(); // 78 and the CR
        // Several mail programs mangle a quoted pair; such names go in the encoded forms.
        if (line.startsWith("Content-") || line.startsWith(" filename"))
            EXPECT_FALSE(line.contains('\\')) << line.constData();
    }
    // Readers do not decode an encoded word inside a quoted string, so such a name would show its
    // raw encoded form.
    EXPECT_FALSE(m.contains("filename=\"=?")) << "an encoded word inside a quoted file name";
    // One quoted name parameter for each of the 7 attachments.
    EXPECT_EQ(m.count("; name=\""), qsizetype(std::size(names))) << "each media type keeps its name";

    const QJsonArray parts = ParseMail(m)["parts"].toArray();
    // 1 body part plus 7 attachments gives 8 parts.
    ASSERT_EQ(parts.size(), 1 + std::size(names));
    for (qsizetype i = 0; i < qsizetype(std::size(names)); ++i) {
        // i + 1 skips the body part at index 0.
        const QJsonObject part = parts[i + 1].toObject();
        EXPECT_EQ(part["filename"].toString(), names[i]);
        // filename_compat32 is the older reader policy, which takes only the RFC 2231 form, so the
        // name must also arrive in that form.
        EXPECT_EQ(part["filename_compat32"].toString(), names[i]);
        EXPECT_TRUE(part["defects"].toArray().isEmpty()) << names[i].toStdString();
        EXPECT_EQ(QByteArray::fromBase64(part["data"].toString().toLatin1()), names[i].toUtf8());
    }
}

TEST(MailMessage, TypedTextCannotAddHeaders) {
    const QString dir = testsupport::TestDir();
    // A file name with an LF followed by text shaped like a header line.
    const QString odd = dir + "a\nBcc: x@evil.test.pdf";
    WriteFile(odd, "x");
    mail::MailContent c = SampleContent();
    // CRLF in the subject would start a new Bcc header if it were written raw.
    c.Subject = QStringLiteral("Hi\r\nBcc: spy@evil.test");
    // A quote and a backslash in the display name force it to be quoted with escapes.
    c.From.Name = QStringLiteral("Jan\"\\");
    c.Attachments = {odd};
    const QByteArray m = mail::BuildMailMessage(c);
    // Splitting on CRLF: no line of the message may start a Bcc header.
    for (const QString &line : QString::fromLatin1(m).split(QStringLiteral("\r\n")))
        EXPECT_FALSE(line.startsWith(QStringLiteral("Bcc:"))) << line.toStdString();
    const QJsonObject mail = ParseMail(m);
    // The CR and the LF each become one space, which gives the two spaces after "Hi".
    EXPECT_EQ(mail["subject"].toString(), QStringLiteral("Hi  Bcc: spy@evil.test"));
    // The reader shows the name quoted, with its quote and backslash escaped.
    EXPECT_EQ(mail["from"].toString(), QStringLiteral("\"Jan\\\"\\\\\" <jan@example.test>"));
    // The LF in the file name also becomes a space.
    EXPECT_EQ(mail["parts"].toArray()[1].toObject()["filename"].toString(),
              QStringLiteral("a Bcc: x@evil.test.pdf"));

    // Address fields are not cleaned the way the subject and names are: a line break in To rejects
    // the whole message.
    c.To = QStringLiteral("ola@example.test\r\nBcc: spy@evil.test");
    EXPECT_THROW(mail::BuildMailMessage(c), platform::Exception);
}

TEST(MailMessage, UnreadableAttachmentStopsTheMessage) {
    mail::MailContent c = SampleContent();
    c.Attachments = {testsupport::TestDir() + "missing.pdf"};
    try {
        mail::BuildMailMessage(c);
        // Reaching this line means the missing file did not stop the build.
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        // The error must name the file so that the user can tell which attachment failed.
        EXPECT_TRUE(e.Message().contains("missing.pdf")) << e.Message().toStdString();
    }
}

TEST(MailMessage, BareAddresses) {
    // Surrounding spaces are trimmed.
    EXPECT_EQ(mail::BareAddress(QStringLiteral(" ola@example.test ")), "ola@example.test");
    // The display name and the angle brackets are dropped, leaving only the address.
    EXPECT_EQ(mail::BareAddress(QStringLiteral("\"Ola K\" <ola@example.test>")), "ola@example.test");
    // Several addresses typed together stay one address text.
    EXPECT_EQ(mail::BareAddress(QStringLiteral("a@example.test, b@example.test")),
              "a@example.test, b@example.test");
}

namespace {

// "name <address>" of every address a reader finds in a To or Cc header.
QStringList ReadAddresses(const QJsonObject &mail, const char *field) {
    // For field "to" this reads the reader's "to_addresses" list; an address without a name yields
    // " <address>" with a leading space.
    QStringList out;
    for (const QJsonValue &v : mail[QLatin1String(field) + QLatin1String("_addresses")].toArray())
        out << v.toObject()["name"].toString() + " <" + v.toObject()["address"].toString() + ">";
    return out;
}

} // namespace

TEST(MailRecipients, FieldsSplitOutsideQuotesAndBrackets) {
    struct Case {
        const char *text;
        QStringList entries;
    } cases[] = {
        {"ola@example.test, ala@example.test", {"ola@example.test", "ala@example.test"}},
        {"Ola <ola@example.test>; Ala <ala@example.test>,",
         {"Ola <ola@example.test>", "Ala <ala@example.test>"}},
        {"\"Nowak, Jan; syn\" <jan@example.test>, ala@example.test",
         {"\"Nowak, Jan; syn\" <jan@example.test>", "ala@example.test"}},
        {"\"a \\\" , b\" <x@example.test>", {"\"a \\\" , b\" <x@example.test>"}}, // an escaped quote
        {"<\"a,b\"@example.test>, c@example.test", {"<\"a,b\"@example.test>", "c@example.test"}},
        {" , ;; ", {}},
        {"", {}},
    };
    // Commas and semicolons both separate entries, but not inside quotes (even past an escaped
    // quote) or inside angle brackets; empty entries and a trailing separator add nothing.
    for (const Case &c : cases)
        EXPECT_EQ(mail::SplitAddressField(QString::fromUtf8(c.text)), c.entries) << c.text;
}

TEST(MailRecipients, EachEntryIsCheckedAndMadeBare) {
    using mail::AddressProblem;
    struct Case {
        const char *entry;
        AddressProblem problem;
        const char *name, *address;
    } cases[] = {
        {"ola@example.test", AddressProblem::None, "", "ola@example.test"},
        {"  <ola@example.test> ", AddressProblem::None, "", "ola@example.test"},
        {"Łucja Kowalska <lucja@example.test>", AddressProblem::None, "Łucja Kowalska", "lucja@example.test"},
        {"\"Nowak, Jan \\\"Junior\\\"\" <jan@example.test>", AddressProblem::None, "Nowak, Jan \"Junior\"",
         "jan@example.test"},
        {"o.k+tag_1@sub.example-1.test", AddressProblem::None, "", "o.k+tag_1@sub.example-1.test"},
        {"\"two words\"@example.test", AddressProblem::None, "", "\"two words\"@example.test"},
        {"ola@łódź.example", AddressProblem::None, "",
         "ola@xn--d-uga0v4h.example"}, // the domain in ASCII form
        {"łucja@example.test", AddressProblem::LocalPartNotAscii, "", ""},
        {"Łucja <łucja@example.test>", AddressProblem::LocalPartNotAscii, "", ""},
        {"ola", AddressProblem::Malformed, "", ""},
        {"ola@", AddressProblem::Malformed, "", ""},
        {"@example.test", AddressProblem::Malformed, "", ""},
        {"ola@@example.test", AddressProblem::Malformed, "", ""},
        {"o la@example.test", AddressProblem::Malformed, "", ""},
        {"ola..x@example.test", AddressProblem::Malformed, "", ""},
        {"ola@exa_mple.test", AddressProblem::Malformed, "", ""},
        {"ola@-example.test", AddressProblem::Malformed, "", ""},
        {"ola@example..test", AddressProblem::Malformed, "", ""},
        {"Ola <ola@example.test", AddressProblem::Malformed, "", ""},
        {"Ola <ola@example.test> x", AddressProblem::Malformed, "", ""},
        {"Ola <a@example.test> <b@example.test>", AddressProblem::Malformed, "", ""},
        {"\"Ola <ola@example.test>", AddressProblem::Malformed, "", ""}, // unclosed quote
        {"Ola \"K\" <ola@example.test>", AddressProblem::Malformed, "", ""},
        {"Ola", AddressProblem::Malformed, "", ""}, // a name cut off by an unquoted comma
    };
    for (const Case &c : cases) {
        // A fresh address for each case, so no name or address can carry over from an earlier
        // entry.
        mail::MailAddress a;
        EXPECT_EQ(mail::ParseAddress(QString::fromUtf8(c.entry), a), c.problem) << c.entry;
        // The name and address are compared only for accepted entries; for a rejected entry their
        // contents are not checked.
        if (c.problem == AddressProblem::None) {
            EXPECT_EQ(a.Name, QString::fromUtf8(c.name)) << c.entry;
            EXPECT_EQ(a.Address, QString::fromUtf8(c.address)) << c.entry;
        }
    }
}

TEST(MailRecipients, BadEntryIsNamedWithItsField) {
    try {
        // The second entry has a non-ASCII local part; the message must quote that entry and name
        // the field by its caption.
        mail::ParseAddressField(QStringLiteral("ola@example.test, źle@example.test"), mail::CopyToCaption());
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Adresu „źle@example.test” z pola [Kopia do] nie można użyć: część "
                                 "adresu przed znakiem @ może zawierać tylko znaki ASCII, bez "
                                 "polskich liter. Nic nie zostało wysłane."));
    }
    try {
        mail::ParseAddressField(QStringLiteral("Nowak, Jan <jan@example.test>"), mail::SendToCaption());
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("„Nowak” z pola [Wyślij do] nie jest poprawnym adresem e-mail.")))
            << e.Message().toStdString();
    }
}

TEST(MailRecipients, HeadersListEveryAddressWithItsDecodedName) {
    mail::MailContent c = SampleContent();
    // Commas and semicolons are mixed as separators, there is a quoted name with a comma, and the
    // last entry is a bare address.
    c.To = QStringLiteral("Ola <ola@example.test>, \"Kowalska, Łucja\" <lucja@example.test>; "
                          "ala@example.test");
    // The quoted name holds a semicolon and escaped quotes; the unquoted name holds Polish letters
    // and a hyphen.
    c.Cc = QStringLiteral("\"Biuro; \\\"Zażółć\\\"\" <biuro@example.test>, Żaneta Gęślą-Jaźń "
                          "<zaneta@example.test>");
    const QByteArray m = mail::BuildMailMessage(c);
    const QByteArray head = m.left(m.indexOf("\r\n\r\n"));
    // Non-ASCII names must reach the header only in encoded form.
    for (const char b : head)
        EXPECT_LT(static_cast<unsigned char>(b), 0x80) << "headers are ASCII";
    // Each piece split at LF keeps its CR, except the last one, so this limit counts that CR.
    for (const QByteArray &line : head.split('\n'))
        EXPECT_LE(line.size(), 78) << line.constData();

    const QJsonObject mail = ParseMail(m);
    // The reader decodes each name and removes the quoting; the bare address comes back with an
    // empty name.
    EXPECT_EQ(ReadAddresses(mail, "to"),
              QStringList({"Ola <ola@example.test>", QStringLiteral("Kowalska, Łucja <lucja@example.test>"),
                           " <ala@example.test>"}));
    EXPECT_EQ(ReadAddresses(mail, "cc"),
              QStringList({QStringLiteral("Biuro; \"Zażółć\" <biuro@example.test>"),
                           QStringLiteral("Żaneta Gęślą-Jaźń <zaneta@example.test>")}));
    EXPECT_TRUE(mail["to_defects"].toArray().isEmpty());
    EXPECT_TRUE(mail["cc_defects"].toArray().isEmpty());
    EXPECT_TRUE(mail["defects"].toArray().isEmpty());

    // A field that names nobody, or holds a bad address, stops the message.
    c.To = QStringLiteral(" ; ");
    // Separators alone name no recipient, and that stops the build.
    EXPECT_THROW(mail::BuildMailMessage(c), platform::Exception);
    c.To = QStringLiteral("ola@example.test");
    // One bad entry in Cc is enough to stop the build, even with a valid To.
    c.Cc = QStringLiteral("ola@example.test, nie-adres");
    EXPECT_THROW(mail::BuildMailMessage(c), platform::Exception);
}

TEST(MailStream, SameBytesHoweverTheyAreAskedFor) {
    // Attachment sizes around the 57-byte lines and the 57 KiB pieces the files are read in.
    const QString dir = testsupport::TestDir();
    // 0 to 3 lie around Base64's 3-byte groups; 56 to 58 lie around the 57-byte line, which
    // encodes to 76 characters; 58367 to 58369 lie around 58368 = 57 × 1024, the size of a read
    // piece; 200000 spans several pieces.
    const int sizes[] = {0, 1, 2, 3, 56, 57, 58, 58367, 58368, 58369, 200000};
    mail::MailContent c = SampleContent();
    // A fixed date and boundary make the runs comparable byte for byte, except for the Message-ID.
    c.Date = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone(3600));
    c.Boundary = "=_vellumo_test";
    for (const int size : sizes) {
        c.Attachments << dir + QString::number(size) + ".pdf";
        WriteFile(c.Attachments.back(), BinaryBlob(size));
    }
    QByteArray whole;
    // Buffers of 1 byte, 7 bytes, 4096 bytes and 1 MiB (1 << 20 = 1048576 bytes), so reads split
    // the message at many different offsets.
    for (const qsizetype capacity : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(1) << 20}) {
        SCOPED_TRACE(capacity);
        // A new stream for each capacity, so every run reads the message from the start.
        mail::MailMessageStream stream(c);
        QByteArray m;
        QByteArray buffer(capacity, '\0');
        // Read returns the count of bytes written; 0 ends the loop, and left(n) keeps only the
        // bytes written in that call.
        while (const qsizetype n = stream.Read(buffer.data(), capacity))
            m += buffer.left(n);
        // Size() must match the number of bytes the reads actually produce.
        EXPECT_EQ(m.size(), stream.Size());
        // The first run becomes the reference that the other runs are compared with.
        if (whole.isEmpty())
            whole = m;
        // The Message-ID differs from message to message; all else is the same.
        const auto withoutId = [](const QByteArray &b) {
            // Removing the whole Message-ID header leaves only the parts that must match.
            return QString::fromLatin1(b).remove(QRegularExpression("Message-ID: <[^>]*>"));
        };
        EXPECT_EQ(withoutId(m), withoutId(whole));
    }
    const QJsonArray parts = ParseMail(whole)["parts"].toArray();
    // 11 attachments plus the body part gives 12 parts.
    ASSERT_EQ(parts.size(), std::size(sizes) + 1);
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(QByteArray::fromBase64(parts[qsizetype(i) + 1].toObject()["data"].toString().toLatin1()),
                  BinaryBlob(sizes[i]))
            << sizes[i];
}

TEST(MailStream, AnAttachmentChangedWhileSendingStopsIt) {
    struct Case {
        const char *what;
        qint64 sizeAfter;
    } cases[] = {{"cut short", 1000}, {"grown", 4 << 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A loopback SMTP server that records every message it receives.
        SmtpSink sink;
        ASSERT_GT(sink.Port(), 0);
        const QString album = testsupport::TestDir() + "album.pdf";
        WriteFile(album, BinaryBlob(3 << 20));
        mail::MailRequest request;
        request.SendTo = QStringLiteral("ola@example.test");
        request.Attachments = {album};
        mail::MailAccount account;
        account.Server = QStringLiteral("127.0.0.1");
        account.Port = sink.Port();
        account.SenderEmail = QStringLiteral("jan@example.test");
        bool changed = false;
        // SendMail calls this with two 64-bit counts during the send; std::exchange returns the
        // old flag, so the file is resized only on the first call.
        const auto change = [&](std::int64_t, std::int64_t) {
            if (!std::exchange(changed, true))
                QFile::resize(album, c.sizeAfter);
        };
        try {
            mail::SendMail(request, account, change);
            // Reaching this line means the changed file went out without an error.
            ADD_FAILURE() << "sent";
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Załącznik „%1” zmienił się w trakcie wysyłania. Wiadomość nie "
                                     "została wysłana; wyślij ją ponownie.")
                          .arg(album));
        }
        // The callback ran, so the file really was changed during the send.
        EXPECT_TRUE(changed);
        // The server must hold no message at all, not even a partial one.
        EXPECT_TRUE(sink.Messages().isEmpty());
    }
}
