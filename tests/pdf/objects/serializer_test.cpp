// The file layout of the serializer: header, objects, cross-reference table, trailer, renumbering,
// the crypt hook and stream data from memory or a spool file.
#include "pdf/objects/PdfObjectTable.h"
#include "pdf/objects/PdfSerializer.h"
#include "platform/Exception.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

// The smallest complete document: Catalog, Pages, one page and its content.
struct MiniDoc {
    // Owns all the objects; the named pointers below point into it.
    TPdfObjectTable table;
    TPdfDictionaryObject *catalog, *pages, *page;
    TPdfStreamObject *contents;
    MiniDoc() {
        catalog = table.CreateIndirectDictionary();
        // The first object created is the catalog, so the trailer's /Root is written as 1 0 R.
        table.CatalogIndex = 0;
        catalog->AddNameValue("Type", "Catalog");
        pages = table.CreateIndirectDictionary();
        table.PagesIndex = 1;
        catalog->AddValue("Pages", pages);
        pages->AddNameValue("Type", "Pages");
        page = table.CreateIndirectDictionary();
        page->AddNameValue("Type", "Page");
        page->AddValue("Parent", pages);
        auto *box = page->AddValue("MediaBox", std::make_unique<TPdfArrayObject>(page));
        for (int v : {0, 0, 200, 100})
            box->AddIntegerValue(v);
        // An empty Resources dictionary, so that the page is complete for the qpdf check.
        page->AddValue("Resources", std::make_unique<TPdfDictionaryObject>(page));
        contents = table.CreateIndirectStream();
        // 10 + 16 + 3 = 29 bytes, which is the /Length expected in the layout test.
        contents->SetData("0 0 1 rg\r\n10 10 50 50 re\r\nf\r\n");
        page->AddValue("Contents", contents);
        auto *kids = pages->AddValue("Kids", std::make_unique<TPdfArrayObject>(pages));
        kids->AddObject(page);
        pages->AddIntegerValue("Count", 1);
    }
    // Saves to an in-memory buffer and returns everything written.
    QByteArray Save() {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        table.SaveToStream(buf);
        return buf.data();
    }
};

// Puts the bytes into the test directory under name and returns the path, so that the file can be
// passed to QpdfClean.
QString writeFile(const QByteArray &bytes, const QString &name) {
    const QString path = testsupport::TestDir() + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Checks the cross-reference table against the objects it points at; returns the object count.
int checkXref(const QByteArray &pdf) {
    // The last "startxref" line is taken; 11 is the length of "startxref\r\n", and the decimal
    // offset of the xref table follows it.
    const qsizetype sx = pdf.lastIndexOf("startxref\r\n");
    EXPECT_GT(sx, 0);
    const qint64 xref = pdf.mid(sx + 11, pdf.indexOf("\r\n", sx + 11) - sx - 11).toLongLong();
    // The offset must land exactly on the "xref\r\n" keyword, which is 6 bytes long.
    EXPECT_EQ(pdf.mid(xref, 6), "xref\r\n");
    const qsizetype sub = xref + 6;
    const qsizetype subEnd = pdf.indexOf("\r\n", sub);
    // The subsection header is "first count"; the second field gives the number of 20-byte
    // entries, counting free entry 0.
    const QList<QByteArray> head = pdf.mid(sub, subEnd - sub).split(' ');
    const int count = head.value(1).toInt();
    qsizetype at = subEnd + 2;
    // Entry 0 is the free head with generation 65535.
    EXPECT_EQ(pdf.mid(at, 20), "0000000000 65535 f\r\n");
    // Each in-use entry has a 10-digit offset and generation 00000, and must point at "i 0 obj";
    // the size is the digits of i plus 6 for " 0 obj".
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = pdf.mid(at + 20 * i, 20);
        EXPECT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
        const qint64 off = entry.left(10).toLongLong();
        EXPECT_EQ(pdf.mid(off, QByteArray::number(i).size() + 6), QByteArray::number(i) + " 0 obj");
    }
    // The trailer must start right after the last entry, so the table can have no extra
    // subsection.
    EXPECT_EQ(pdf.mid(at + 20 * count, 9), "trailer\r\n");
    // Returns the number of objects, without the free entry 0.
    return count - 1;
}

} // namespace

TEST(PdfSerializer, WritesTheFileLayout) {
    MiniDoc doc;
    const QByteArray pdf = doc.Save();
    // The version header and a binary comment line are written, and object 1 follows immediately.
    EXPECT_TRUE(pdf.startsWith("%PDF-1.5\n%vPlC\n1 0 obj\n"));
    EXPECT_EQ(checkXref(pdf), 4);
    // Dictionary objects use LF line ends, with a blank after each value before the newline.
    EXPECT_TRUE(pdf.contains("1 0 obj\n<< \n/Type /Catalog \n/Pages 2 0 R \n>> \nendobj\n"));
    EXPECT_TRUE(pdf.contains("/Kids [ 3 0 R ] \n/Count 1 \n"));
    // Length is the 29 data bytes; a lone LF separates the data from "endstream" and is not
    // counted.
    EXPECT_TRUE(pdf.contains(
        "4 0 obj\n<< /Length 29 >> \nstream\n0 0 1 rg\r\n10 10 50 50 re\r\nf\r\n\nendstream\nendobj\n"));
    const QByteArray trailer = pdf.mid(pdf.indexOf("trailer"));
    // The trailer uses CRLF, /Size is the number of objects plus one, and the file ends right
    // after %%EOF and its CRLF.
    EXPECT_TRUE(QRegularExpression(
                    "^trailer\r\n<<\r\n/Size 5\r\n/Root 1 0 R\r\n>>\r\nstartxref\r\n\\d+\r\n%%EOF\r\n$")
                    .match(QString::fromLatin1(trailer))
                    .hasMatch())
        << trailer.constData();
    // The written file must also pass the external qpdf check from testsupport.
    EXPECT_TRUE(testsupport::QpdfClean(writeFile(pdf, "layout.pdf")));
}

TEST(PdfSerializer, DeletedObjectLeavesNoGapAndLinksFollow) {
    MiniDoc doc;
    // Objects 5 (deleted) and 6 (live) after the content stream; the page links to both.
    TPdfDictionaryObject *gone = doc.table.CreateIndirectDictionary();
    // Created as object 5 and flagged as deleted, so kept, created as 6, must be written as 5.
    gone->IsDeleted = true;
    TPdfDictionaryObject *kept = doc.table.CreateIndirectDictionary();
    kept->AddNameValue("Type", "Kept");
    doc.page->AddValue("Gone", gone);
    doc.page->AddValue("Kept", kept);
    auto *arr = doc.page->AddValue("Refs", std::make_unique<TPdfArrayObject>(doc.page));
    arr->AddObject(gone);
    // Links to object 0 and to the missing object 99 have no target, so each one must be written
    // as null.
    arr->AddObject(std::make_unique<TPdfLink>(TPdfObjectNumber{0, 0}));
    arr->AddObject(std::make_unique<TPdfLink>(TPdfObjectNumber{99, 0}));
    // A deleted object in the middle of the list.
    doc.contents->IsDeleted = false;
    const QByteArray pdf = doc.Save();
    // Catalog, pages, page, contents and kept: the deleted object leaves no entry in the xref
    // table.
    EXPECT_EQ(checkXref(pdf), 5);
    // Links to a deleted or missing object are written as null, even inside arrays, and the live
    // object follows its new number.
    EXPECT_TRUE(pdf.contains("/Gone null \n/Kept 5 0 R \n/Refs [ null null null ] \n")) << pdf.constData();
    EXPECT_TRUE(pdf.contains("5 0 obj\n<< \n/Type /Kept \n"));
    EXPECT_TRUE(testsupport::QpdfClean(writeFile(pdf, "deleted.pdf")));
}

TEST(PdfSerializer, LoadedNumbersAndGenerationsAreRenumbered) {
    MiniDoc doc;
    // Objects as a reader appends them: their own numbers, one with a generation above 9.
    auto high = std::make_unique<TPdfDictionaryObject>(nullptr);
    // The reader's own number and generation: 40 with generation 12.
    high->ID = {40, 12};
    high->AddNameValue("Type", "High");
    auto *h = doc.table.AppendObject(std::move(high));
    // Appending raises LastObjectNumber to the largest number seen, so the next created object
    // gets 41.
    EXPECT_EQ(doc.table.LastObjectNumber, 40);
    auto *later = doc.table.CreateIndirectDictionary();
    EXPECT_EQ(later->ID.ObjectNumber, 41);
    doc.page->AddValue("High", h);
    doc.page->AddValue("Later", later);
    const QByteArray pdf = doc.Save();
    // Both are renumbered to consecutive positions with generation 0 when written, whatever IDs
    // they were loaded with.
    EXPECT_TRUE(pdf.contains("/High 5 0 R \n/Later 6 0 R \n"));
    EXPECT_EQ(checkXref(pdf), 6);
}

TEST(PdfSerializer, IndirectSimpleValuesAndArraysUseCrLf) {
    MiniDoc doc;
    // AddIndirect turns a plain number and an array into top-level objects, which get the next
    // object numbers, 5 and 6.
    auto *n = doc.table.AddIndirect(std::make_unique<TPdfNumericObject>(nullptr, 0.25f));
    auto *a = doc.table.AddIndirect(std::make_unique<TPdfArrayObject>(nullptr));
    a->AddIntegerValue(1);
    a->AddNameValue("X");
    doc.page->AddValue("UserUnitish", n);
    doc.page->AddValue("Arr", a);
    const QByteArray pdf = doc.Save();
    // Unlike dictionaries and streams, these indirect objects use CRLF around their value and
    // "endobj", and they come last, just before the xref.
    EXPECT_TRUE(pdf.contains("\n5 0 obj\r\n0.25\r\nendobj\r\n6 0 obj\r\n[ 1 /X ]\r\nendobj\r\nxref"));
    EXPECT_TRUE(testsupport::QpdfClean(writeFile(pdf, "crlf.pdf")));
}

TEST(PdfSerializer, DictionaryKeysKeepOrderAndCompareExactly) {
    TPdfDictionaryObject d(nullptr);
    d.AddIntegerValue("A", 1);
    d.AddIntegerValue("B", 2);
    d.AddIntegerValue("C", 3);
    // Re-adding an existing key replaces the value but keeps the entry's position.
    d.AddIntegerValue("A", 10); // keeps its place
    EXPECT_EQ(d.GetIndexedKey(0), "A");
    // ReplaceValue takes a raw pointer and moves the entry to the end: the order becomes A, C, B.
    d.ReplaceValue("B", TPdfNumericObject::Integer(nullptr, 20).release()); // moves to the end
    EXPECT_EQ(d.GetIndexedKey(2), "B");
    // Keys are compared exactly, so "a" is a fifth key and not a replacement for "A".
    d.AddIntegerValue("a", 5); // another key
    EXPECT_EQ(d.ItemCount(), 4);
    EXPECT_EQ(d.FindValue("a"), 3);
    // After C is removed only A, B and a remain; deleting a missing key changes nothing, and a
    // null value is not added.
    d.DeleteValue("C");
    d.DeleteValue("missing");
    d.AddValue("Null", nullptr);
    EXPECT_EQ(d.ItemCount(), 3);
    TPdfObjectTable table;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // A serializer over an empty table, used to write one direct object into buf.
    TPdfSerializer s(table, buf);
    auto *inner = d.AddValue("D", std::make_unique<TPdfDictionaryObject>(&d));
    d.AddStringValue("S", "x");
    EXPECT_EQ(s.SaveTypeObject(&d, true),
              4 + (1 + 3 + 2) + (1 + 3 + 2) + (1 + 3 + 1) + (1 + 3 + 4) + (1 + 3 + 3));
    s.Flush();
    // Entries are written in dictionary order, the nested empty dictionary as "<< >>", and no
    // blank before ">>" when the last value is a string.
    EXPECT_EQ(buf.data(), "<< /A 10 /B 20 /a 5 /D << >> /S (x)>> ");
    (void)inner;
}

TEST(PdfSerializer, LongArraysBreakAfterNinetyNineBytes) {
    TPdfArrayObject a(nullptr);
    // 1000 to 1039, so every item is exactly 4 digits.
    for (int i = 0; i < 40; ++i)
        a.AddIntegerValue(1000 + i); // 4 bytes each
    TPdfObjectTable table;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TPdfSerializer s(table, buf);
    const qint64 report = s.SaveTypeObject(&a, true);
    s.Flush();
    const QList<QByteArray> lines = buf.data().split('\n');
    // 40 items of 5 bytes each are enough for exactly one line break.
    ASSERT_EQ(lines.size(), 2);
    // 25 items (100 bytes) before the break; the separator blank stays at the line end.
    EXPECT_TRUE(lines[0].endsWith("1024 \r"));
    EXPECT_TRUE(lines[1].startsWith("1025 1026"));
    EXPECT_TRUE(lines[1].endsWith("1039 ]"));
    // The returned figure is checked against the brackets and digits alone: 2 + 160 + 2 = 164.
    EXPECT_EQ(report, 2 + 40 * 4 + 2);
}

TEST(PdfSerializer, StreamDictionaryLeavesOutEmptyFilterLists) {
    MiniDoc doc;
    // Empty Filter and DecodeParms arrays must be left out of the stream dictionary altogether.
    doc.contents->Dictionary()->AddValue("Filter", std::make_unique<TPdfArrayObject>(nullptr));
    doc.contents->Dictionary()->AddValue("DecodeParms", std::make_unique<TPdfArrayObject>(nullptr));
    // A stream with no data must still be written, with Length 0 and an empty body.
    auto *empty = doc.table.CreateIndirectStream();
    doc.page->AddValue("Thumbish", empty);
    const QByteArray pdf = doc.Save();
    EXPECT_FALSE(pdf.contains("/Filter"));
    EXPECT_FALSE(pdf.contains("/DecodeParms"));
    EXPECT_TRUE(pdf.contains("5 0 obj\n<< /Length 0 >> \nstream\n\nendstream\nendobj\n"));
    EXPECT_TRUE(testsupport::QpdfClean(writeFile(pdf, "filters.pdf")));
}

TEST(PdfSerializer, StreamLengthNeedsALengthEntry) {
    TPdfStreamObject s(nullptr);
    try {
        (void)s.GetLength();
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.Message(), "This stream without a length item");
    }
    // Setting the length also throws, because there is no entry to update.
    EXPECT_THROW(s.SetLength(3), platform::Exception);
    // A real length is rounded: 2.6 becomes 3.
    s.Dictionary()->AddNumericValue("Length", 2.6f);
    EXPECT_EQ(s.GetLength(), 3);
    // A length above the 32-bit range must be stored and read back unchanged.
    s.SetLength(5000000000LL);
    EXPECT_EQ(s.GetLength(), 5000000000LL);
}

namespace {

// A stand-in cipher: XOR with the holder's number, so that every byte shows which key it got.
class XorCrypt : public TPdfCryptHandler {
public:
    // Per-stream transform: XORs each byte with the holder's key, counts the chunks, and adds one
    // '!' in Finish, which is why OutputLength reports n + 1.
    struct Transform : TPdfStreamTransform {
        char key;
        qint64 chunks = 0;
        qint64 OutputLength(qint64 n) const override { return n + 1; }
        void Process(const char *d, qint64 n, QByteArray &out) override {
            ++chunks;
            for (qint64 i = 0; i < n; ++i)
                out += static_cast<char>(d[i] ^ key);
        }
        void Finish(QByteArray &out) override { out += '!'; }
    };
    // One record per CryptString call: the plain bytes and the object number of their holder.
    QList<std::pair<QByteArray, int>> seen;
    QByteArray CryptString(const QByteArray &plain, const TPdfObjectNumber &holder) override {
        seen.append({plain, holder.ObjectNumber});
        QByteArray out = plain;
        for (char &c : out)
            c = static_cast<char>(c ^ holder.ObjectNumber);
        return out;
    }
    // The key is the holder's object number, cut down to a char.
    std::unique_ptr<TPdfStreamTransform> StreamTransform(const TPdfObjectNumber &holder, qint64) override {
        auto t = std::make_unique<Transform>();
        t->key = static_cast<char>(holder.ObjectNumber);
        return t;
    }
};

} // namespace

TEST(PdfSerializer, CryptHookSeesEveryStringWithItsHolderExceptTheEncryptDictionary) {
    MiniDoc doc;
    auto handler = std::make_unique<XorCrypt>();
    XorCrypt *crypt = handler.get();
    doc.table.SetCryptHandler(std::move(handler));
    // A deleted object first, so that the holder numbers are the renumbered ones.
    doc.table.CreateIndirectDictionary()->IsDeleted = true;
    TPdfDictionaryObject *encrypt = doc.table.CreateIndirectDictionary();
    // The index of the object just created, since it is the last one in the list.
    doc.table.EncryptIndex = doc.table.ObjectCount() - 1;
    encrypt->AddStringValue("O", "owner");
    TPdfDictionaryObject *info = doc.table.CreateIndirectDictionary();
    doc.table.InfoIndex = doc.table.ObjectCount() - 1;
    info->AddStringValue("Title", "AB");
    // A dictionary made without parent inside an array: still keyed by the enclosing object.
    auto *arr = info->AddValue("Nested", std::make_unique<TPdfArrayObject>(nullptr));
    auto *inner = arr->AddObject(std::make_unique<TPdfDictionaryObject>(nullptr));
    inner->AddValue("H", std::make_unique<TPdfStringObject>(nullptr, "0102", true));
    doc.table.FileID = "0123456789abcdef0123456789abcdef";
    const QByteArray pdf = doc.Save();

    // Only the Title and the inner hex string reach the hook; the Encrypt dictionary's /O string
    // is written as it is.
    ASSERT_EQ(crypt->seen.size(), 2);
    EXPECT_EQ(crypt->seen[0], std::make_pair(QByteArray("AB"), 6));
    // The hex string reaches the hook as its decoded bytes, 01 and 02.
    EXPECT_EQ(crypt->seen[1], std::make_pair(QByteArray("\x01\x02", 2), 6));
    EXPECT_TRUE(pdf.contains("/O (owner)"));
    EXPECT_TRUE(pdf.contains("/Title (GD)"));                    // 'A'^6, 'B'^6
    // The XORed bytes 07 04 are written in hex again, because the string keeps its hex flag.
    EXPECT_TRUE(pdf.contains("/Nested [ << /H <0704>>>  ] \n")); // hex re-encoded after the hook
    // The 29 content bytes plus the '!' from Finish give Length 30.
    EXPECT_TRUE(pdf.contains("<< /Length 30 >> \nstream\n"));
    // The trailer names the Encrypt dictionary and repeats FileID as both entries of /ID.
    EXPECT_TRUE(pdf.contains(
        "/Encrypt 5 0 R\r\n/ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]\r\n"));
    EXPECT_TRUE(pdf.contains("/Info 6 0 R\r\n"));
}

TEST(PdfSerializer, SpooledStreamOverSixteenMegabytesKeepsItsExactLength) {
    MiniDoc doc;
    // 16 MiB plus 3, so the size does not fit in 24 bits and the last chunk is not a whole block.
    const qint64 size = 16777216 + 3;
    TPdfSpoolFile &spool = doc.table.Spool();
    // The bytes written between BeginRange and EndRange form the range that becomes the stream's
    // source.
    const qint64 begin = spool.BeginRange();
    QByteArray block(1 << 20, 'x');
    // Full 1 MiB blocks, then a final write of only the 3 remaining bytes.
    for (qint64 done = 0; done < size; done += block.size())
        spool.Write(block.constData(), std::min<qint64>(block.size(), size - done));
    auto *big = doc.table.CreateIndirectStream();
    big->SetSource(spool.EndRange(begin));
    doc.page->AddValue("PieceInfoish", big);
    EXPECT_EQ(big->DataSize(), size);

    // Written to a real file, so that a 16 MB document is not also built up in a QBuffer.
    const QString path = testsupport::TestDir() + "big.pdf";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    doc.table.SaveToStream(f);
    f.close();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray pdf = in.readAll();
    EXPECT_TRUE(pdf.contains("5 0 obj\n<< /Length 16777219 >> \nstream\n"));
    // The data starts right after "stream\n", which is 7 bytes.
    const qsizetype dataAt = pdf.indexOf("stream\n", pdf.indexOf("5 0 obj")) + 7;
    // Exactly size bytes of data, then the LF and "endstream".
    EXPECT_EQ(pdf.mid(dataAt + size, 11), "\nendstream\n");
    EXPECT_EQ(checkXref(pdf), 5);
    EXPECT_TRUE(testsupport::QpdfClean(path));
}
