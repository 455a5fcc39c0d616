// Small files whose object streams parse into far more memory than they take, and the other
// limits of a load: each is refused with a message that names the limit that ran out, or, when no
// entry needs the value, loads without parsing it and goes through deletion, copying and drawing.
#include "tests/pdf/reader/ObjectBombPdf.h"
#include "tests/pdf/reader/OwnPdf.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define OBJECT_LIMITS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJECT_LIMITS_ASAN 1
#endif
#endif

using namespace pdf;
using objectbomb::Reach;
using objectbomb::Shape;

namespace {

// The tests lower the decode limit, and with it the object budget, so that the files stay small.
constexpr qint64 kLimit = qint64(1) << 20;

const QString kObjectMessage = QString::fromUtf8("Obiekty odczytane z pliku PDF zajmują w pamięci więcej");
const QString kStreamMessage = QString::fromUtf8("Strumień danych pliku PDF po rozpakowaniu przekracza");
const QString kLoadMessage =
    QString::fromUtf8("Strumienie danych pliku PDF po rozpakowaniu przekraczają razem");
const QString kDocumentMessage =
    QString::fromUtf8("Treść stron dokumentu PDF po rozpakowaniu przekracza razem");
const QString kPagesMessage = QString::fromUtf8("Drzewo stron pliku PDF powtarza strony");

std::unique_ptr<TPdfDocument> load(const QByteArray &bytes, qint64 limit = kLimit) {
    return ownpdf::LoadWithLimit(bytes, limit);
}

// The message of the exception `run` raises; empty when it raises none.
template <class F> QString messageOf(F run) {
    try {
        run();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return {};
}

struct ObjectLimits : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();

    QString begin(TPdfDocument &doc, const QString &name) {
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        return doc.FileName;
    }

    // A file of two pages ("One", "Two") through deletion, copying and drawing, each written
    // file checked by qpdf and by its text.
    void editEveryWay(const QByteArray &file, qint64 limit) {
        {
            auto doc = load(file, limit);
            const QString out = begin(*doc, "deleted.pdf");
            doc->DeletePage(0);
            doc->EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            EXPECT_EQ(testsupport::PdfText(out).simplified(), "Two");
        }
        {
            auto source = load(file, limit);
            TPdfDocument doc;
            const QString out = begin(doc, "copied.pdf");
            doc.CopyPageFromDocument(*source, 1, 1);
            doc.CopyPageFromDocument(*source, 0, 2);
            doc.EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            EXPECT_EQ(ownpdf::PdfinfoPages(out), 3);
            EXPECT_EQ(testsupport::PdfText(out).simplified(), "Two One");
        }
        {
            auto doc = load(file, limit);
            const QString out = begin(*doc, "drawn.pdf");
            doc->CurrentPage()->UnicodeTextOutStr(20, 20, 0, "Drawn");
            doc->EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            const QString text = testsupport::PdfText(out).simplified();
            EXPECT_TRUE(text.contains("One") && text.contains("Drawn") && text.contains("Two"))
                << text.toStdString();
        }
    }
};

// The object-stream header of a page tree that lists page 4 `times` times, and page 6 once.
QByteArray repeatedPageFile(int times) {
    auto objects = minipdf::SimpleDocument({minipdf::TextContent("One"), minipdf::TextContent("Two")});
    QByteArray kids = QByteArray("4 0 R ").repeated(times) + "6 0 R";
    objects[1].body = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(times + 1) +
                      " /MediaBox [0 0 300 200] >>";
    minipdf::Builder b;
    b.AddSection(objects, "/Root 1 0 R");
    return b.Data();
}

} // namespace

TEST_F(ObjectLimits, ValuesPastTheBudgetAreRefusedAndValuesNoEntryWantsAreNeverParsed) {
    struct Case {
        const char *what;
        Shape shape;
        qint64 count;
        Reach reach;
        qint64 limit;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"array of zeros, named", Shape::Zeros, 400000, Reach::Named, kLimit, true},
        {"nested arrays, named", Shape::NestedArrays, 2000, Reach::Named, kLimit, true},
        {"array of zeros beside a named object", Shape::Zeros, 400000, Reach::OtherNamed, kLimit, false},
        // Past the decode limit too: decoding it at all would refuse the file.
        {"array of zeros, stream unnamed", Shape::Zeros, 4000000, Reach::Unnamed, kLimit, false},
        {"nested arrays, stream unnamed", Shape::NestedArrays, 20000, Reach::Unnamed, kLimit, false},
        {"dictionary of distinct keys, named", Shape::DistinctKeys, 150000, Reach::Named, 4 * kLimit, true},
        // Within a user's limits the same dictionary loads, built (and copied) in time in proportion
        // to its keys.
        {"dictionary of distinct keys within the budget", Shape::DistinctKeys, 150000, Reach::Named,
         kMaxDecodedStreamSize, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = objectbomb::File(c.shape, c.count, c.reach);
        ASSERT_LT(file.size(), 8000);
        std::unique_ptr<TPdfDocument> doc;
        const QString message = messageOf([&] { doc = load(file, c.limit); });
        if (c.refused) {
            EXPECT_TRUE(message.contains(kObjectMessage)) << message.toStdString();
            continue;
        }
        ASSERT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(doc->PagesCount(), 2);
        if (c.shape == Shape::DistinctKeys) {
            const TPdfLink link(TPdfObjectNumber{10, 0});
            TPdfObject *dict = doc->GetObjectByLink(&link);
            ASSERT_TRUE(dict && dict->ObjectType() == otDictionary);
            EXPECT_EQ(static_cast<TPdfDictionaryObject *>(dict)->ItemCount(), c.count);
        }
        editEveryWay(file, c.limit);
    }
}

TEST_F(ObjectLimits, RefusalsNameTheLimitThatRanOut) {
    // Object streams named by the cross-reference stream, each holding one string after `blanks`.
    const auto packedFile = [](int streams, qint64 blanks) {
        std::vector<minipdf::Object> plain =
            minipdf::SimpleDocument({minipdf::TextContent("One"), minipdf::TextContent("Two")});
        std::map<int, std::pair<int, int>> compressed;
        for (int i = 0; i < streams; ++i) {
            const QByteArray head = QByteArray::number(30 + i) + " 0 ";
            plain.push_back(
                {20 + i,
                 minipdf::Stream("/Type /ObjStm /N 1 /First " + QByteArray::number(blanks + head.size()) +
                                     " /Filter /FlateDecode",
                                 bombpdf::DeflateRepeated(" ", blanks, head + "(value)"))});
            compressed[30 + i] = {20 + i, 0};
        }
        minipdf::Builder b("%PDF-1.5");
        b.AddStreamSection(plain, {}, 0, 50, "/Root 1 0 R", -1, false, compressed);
        return b.Data();
    };
    // Four pages of content within the limit each and past it together.
    const auto contentFile = [] {
        std::vector<minipdf::Object> objects = {
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /Count 4 /MediaBox [0 0 300 200] >>"}};
        for (int i = 0; i < 4; ++i) {
            objects.push_back({10 + i, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents " +
                                           QByteArray::number(20 + i) + " 0 R >>"});
            objects.push_back({20 + i, minipdf::Stream("/Filter /FlateDecode",
                                                       bombpdf::DeflateRepeated(" ", kLimit * 2 / 5))});
        }
        minipdf::Builder b;
        b.AddSection(objects, "/Root 1 0 R");
        return b.Data();
    };
    struct Case {
        const char *what;
        QByteArray file;
        bool simpleText; // the refusal comes from the simple-text test, not the load
        QString message;
        QString limit;
    };
    const std::vector<Case> cases = {
        {"one object stream past the limit of one stream", packedFile(1, kLimit * 2), false, kStreamMessage,
         "(1 MB)"},
        {"five object streams past the load's budget", packedFile(5, kLimit * 9 / 10), false, kLoadMessage,
         "(4 MB)"},
        {"page contents past the document's budget", contentFile(), true, kDocumentMessage, "(1 MB)"},
        {"a value past the object budget", objectbomb::File(Shape::Zeros, 400000, Reach::Named), false,
         kObjectMessage, "(1 MB)"},
        {"a page listed past the cap on copies", repeatedPageFile(100000), false, kPagesMessage, "(4096)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = messageOf([&] {
            auto doc = load(c.file);
            if (c.simpleText)
                doc->GetIsHaveSimpleText();
        });
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.limit)) << message.toStdString();
    }
    // Within every limit the same shapes load (the copies of a page with the objects a user's
    // limits allow).
    EXPECT_EQ(load(packedFile(3, kLimit * 9 / 10))->PagesCount(), 2);
    EXPECT_EQ(load(repeatedPageFile(4097), kMaxDecodedStreamSize)->PagesCount(), 4098);
}

// The bombs at full size, with the limits a user has, each in a child process whose address space
// is capped at 400 MiB above what it uses already: each ends with a refusal that names its limit,
// or loads and is edited, and none runs out of its cap. Not in an AddressSanitizer build, which
// reserves more address space than the cap allows.
#ifndef OBJECT_LIMITS_ASAN
TEST_F(ObjectLimits, FullSizeBombsStayWithinTheirMemory) {
    struct Case {
        const char *what;
        QByteArray file;
        QString refusal; // empty: the file loads
    };
    const std::vector<Case> cases = {
        {"100 million zeros, named", objectbomb::File(Shape::Zeros, 100000000, Reach::Named), kObjectMessage},
        {"100 million zeros, unnamed", objectbomb::File(Shape::Zeros, 100000000, Reach::Unnamed), {}},
        {"nested arrays, named", objectbomb::File(Shape::NestedArrays, 600000, Reach::Named), kObjectMessage},
        {"3 million distinct keys, named", objectbomb::File(Shape::DistinctKeys, 3000000, Reach::Named),
         kObjectMessage},
        {"a page listed 100,000 times", repeatedPageFile(100000), kPagesMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.file.size(), 2 * 1024 * 1024);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!testsupport::CapAddressSpaceAbove(400))
                _exit(10);
            int code = 0;
            try {
                auto doc = load(c.file, kMaxDecodedStreamSize);
                if (!c.refusal.isEmpty())
                    _exit(11);
                TPdfDocument other;
                QBuffer otherSink;
                otherSink.open(QIODevice::WriteOnly);
                other.SetOutputStream(&otherSink);
                other.SetAutoLaunch(false);
                other.BeginDoc();
                other.CopyPageFromDocument(*doc, 1, 1);
                other.EndDoc();
                QBuffer sink;
                sink.open(QIODevice::WriteOnly);
                doc->SetOutputStream(&sink);
                doc->SetAutoLaunch(false);
                doc->BeginDoc();
                doc->CurrentPage()->UnicodeTextOutStr(20, 20, 0, "Drawn");
                doc->DeletePage(1);
                doc->EndDoc();
            } catch (const platform::Exception &e) {
                code = !c.refusal.isEmpty() && e.Message().contains(c.refusal) ? 0 : 12;
            } catch (...) {
                code = 13;
            }
            _exit(code);
        }
        const std::optional<int> status = testsupport::WaitForChild(pid, std::chrono::seconds(40));
        ASSERT_TRUE(status) << "the child did not end in time";
        ASSERT_TRUE(WIFEXITED(*status))
            << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}
#endif
