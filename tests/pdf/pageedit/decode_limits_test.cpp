// Small files whose streams decode to far more than the decode limit, through every road that
// reads a loaded file: load, page deletion, page copying, drawing on the page and the simple-text
// test. Each is refused with the size message or passes the stream through byte for byte; none
// ends the process, also when memory runs out before the limit is reached.
#include "tests/pdf/reader/BombPdf.h"
#include "tests/pdf/reader/OwnPdf.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DECODE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECODE_TEST_ASAN 1
#endif
#endif

using namespace pdf;
using bombpdf::Chain;
using bombpdf::Place;

namespace {

// The tests lower the limit so that the files stay small and the memory they take modest.
constexpr qint64 kLimit = qint64(1) << 20;
constexpr qint64 kOverLimit = qint64(8) << 20;
const QString kSizeMessage = QString::fromUtf8("przekracza dopuszczalny rozmiar");

struct DecodeLimits : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();

    static std::unique_ptr<TPdfDocument> load(const QByteArray &bytes, qint64 limit = kLimit) {
        return ownpdf::LoadWithLimit(bytes, limit);
    }

    // Starts writing the document into a file of the test folder; returns its path.
    QString begin(TPdfDocument &doc, const QString &name) {
        doc.FileName = dir + name;
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        return doc.FileName;
    }

    static QByteArray read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The message of the exception `run` raises; empty when it raises none.
template <class F> QString messageOf(F run) {
    try {
        run();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST_F(DecodeLimits, EveryRoadRefusesOrPassesTheStreamThrough) {
    struct Case {
        const char *what;
        Chain chain;
        Place place;
        qint64 size;
        QByteArray tail; // content after the blanks
    };
    const QByteArray inside = "\nBT /F1 12 Tf 20 100 Td (Inside) Tj ET\n";
    const std::vector<Case> cases = {
        {"content, Flate twice then RunLength",
         Chain::FlateFlateRunLength,
         Place::PageContent,
         kOverLimit,
         {}},
        {"content, Flate twice then ASCII85 z",
         Chain::FlateFlateAscii85Zeros,
         Place::PageContent,
         kOverLimit,
         {}},
        {"content, Flate alone", Chain::Flate, Place::PageContent, kOverLimit, {}},
        {"object stream, Flate twice then RunLength",
         Chain::FlateFlateRunLength,
         Place::ObjectStream,
         kOverLimit,
         {}},
        {"object stream, Flate twice then ASCII85 z",
         Chain::FlateFlateAscii85Zeros,
         Place::ObjectStream,
         kOverLimit,
         {}},
        {"image, Flate twice then RunLength", Chain::FlateFlateRunLength, Place::Image, kOverLimit, {}},
        {"image, Flate twice then ASCII85 z", Chain::FlateFlateAscii85Zeros, Place::Image, kOverLimit, {}},
        {"content within the limit", Chain::FlateFlateRunLength, Place::PageContent, kLimit / 2, inside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = bombpdf::File(c.chain, c.place, c.size, c.tail);
        const QByteArray stored = bombpdf::Encode(c.chain, c.size, c.tail);
        ASSERT_LT(file.size(), 20000);
        const bool over = c.size > kLimit;

        // Load: an object stream that no entry takes an object from is never decoded.
        if (c.place == Place::ObjectStream) {
            EXPECT_EQ(load(file)->PagesCount(), 2);
            continue;
        }
        ASSERT_EQ(load(file)->PagesCount(), 2);

        // Deleting the page that holds the stream; then the other page, so that it stays untouched.
        for (int page : {0, 1}) {
            auto doc = load(file);
            const QString out = begin(*doc, "deleted.pdf");
            doc->DeletePage(page);
            doc->EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            EXPECT_EQ(ownpdf::PdfinfoPages(out), 1);
            if (page == 0)
                EXPECT_EQ(testsupport::PdfText(out).simplified(), "Kept");
            else
                EXPECT_TRUE(read(out).contains(stored)) << "page 1 written anew";
        }

        // Copying the page into another document keeps its stream as stored.
        {
            auto source = load(file);
            TPdfDocument doc;
            const QString out = begin(doc, "copied.pdf");
            doc.CopyPageFromDocument(*source, 0, 1);
            doc.EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            EXPECT_EQ(ownpdf::PdfinfoPages(out), 2);
            EXPECT_TRUE(read(out).contains(stored));
        }

        // Drawing on the page: content past the limit stays as stored, the drawing goes after it.
        {
            auto doc = load(file);
            const QString out = begin(*doc, "drawn.pdf");
            doc->CurrentPage()->UnicodeTextOutStr(20, 20, 0, "Drawn");
            doc->EndDoc();
            EXPECT_TRUE(testsupport::QpdfClean(out));
            const QString text = testsupport::PdfText(out);
            EXPECT_TRUE(text.contains("Drawn")) << text.toStdString();
            EXPECT_EQ(read(out).contains(stored), over || c.place == Place::Image);
            if (!c.tail.isEmpty())
                EXPECT_TRUE(text.contains("Inside")) << text.toStdString();
        }

        // The simple-text test needs the content: past the limit it says so.
        const QString message = messageOf([&] { EXPECT_TRUE(load(file)->GetIsHaveSimpleText()); });
        if (over && c.place == Place::PageContent)
            EXPECT_TRUE(message.contains(kSizeMessage)) << message.toStdString();
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
}

TEST_F(DecodeLimits, SimpleTextTestHasOneBudgetForTheWholeDocument) {
    // Four pages, each content well within the limit and no text; together past it. The same
    // stream shown by all four is read once.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "one stream for every page" : "a stream for each page");
        std::vector<minipdf::Object> objects = {
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /Count 4 /MediaBox [0 0 300 200] >>"}};
        for (int i = 0; i < 4; ++i) {
            const int content = shared ? 20 : 20 + i;
            objects.push_back({10 + i, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents " +
                                           QByteArray::number(content) + " 0 R >>"});
            if (!shared || i == 0)
                objects.push_back({content, minipdf::Stream("/Filter /FlateDecode",
                                                            bombpdf::DeflateRepeated(" ", kLimit * 2 / 5))});
        }
        minipdf::Builder b;
        b.AddSection(objects, "/Root 1 0 R");
        auto doc = load(b.Data());
        const QString message = messageOf([&] { EXPECT_FALSE(doc->GetIsHaveSimpleText()); });
        EXPECT_EQ(message.contains(QString::fromUtf8("dla całego dokumentu (1 MB)")), !shared)
            << message.toStdString();
    }
}

TEST_F(DecodeLimits, TheLargestLimitStillLoadsObjectStreams) {
    // The load's budget is a multiple of the limit: at the largest limit it must not wrap around.
    auto objects = minipdf::SimpleDocument({minipdf::TextContent("Packed")});
    const QByteArray packed = "30 0 (value)";
    objects.push_back(
        {20, minipdf::Stream("/Type /ObjStm /N 1 /First 5 /Filter /FlateDecode", bombpdf::Deflate(packed))});
    minipdf::Builder b("%PDF-1.5");
    b.AddStreamSection(objects, {}, 0, 21, "/Root 1 0 R", -1, false, {{30, {20, 0}}});
    std::unique_ptr<TPdfDocument> doc;
    const QString message = messageOf([&] { doc = load(b.Data(), std::numeric_limits<qint64>::max()); });
    ASSERT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(doc->PagesCount(), 1);
}

// Memory that runs out before the limit is reached is the same refusal as the limit. The case runs
// in a child process whose address space is capped a little above what it uses already; not in
// an AddressSanitizer build, which reserves more address space than the cap allows.
#ifndef DECODE_TEST_ASAN
TEST_F(DecodeLimits, RunningOutOfMemoryIsRefusedLikeTheLimit) {
    const QByteArray file = bombpdf::File(Chain::FlateFlateRunLength, Place::PageContent, qint64(1) << 30);
    const QByteArray stored = bombpdf::Encode(Chain::FlateFlateRunLength, qint64(1) << 30);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!testsupport::CapAddressSpaceAbove(96))
            _exit(10);
        int code = 0;
        try {
            // No size limit to speak of: only memory stops the decoding.
            auto doc = load(file, qint64(1) << 40);
            try {
                doc->GetIsHaveSimpleText();
                code = 11;
            } catch (const TDecodeLimitError &) {
            }
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            doc->SetOutputStream(&sink);
            doc->SetAutoLaunch(false);
            doc->BeginDoc();
            doc->CurrentPage()->UnicodeTextOutStr(20, 20, 0, "Drawn");
            doc->EndDoc();
            if (!sink.data().contains(stored))
                code = 12;
        } catch (...) {
            code = 13;
        }
        _exit(code);
    }
    const std::optional<int> status = testsupport::WaitForChild(pid, std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the child did not end in time";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}
#endif
