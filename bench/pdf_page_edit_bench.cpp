// Deletes and copies a page that carries many link annotations, in files of growing size, and
// reports the wall time of each operation. Resolving a reference is a look-up by object number, so
// the time per annotation is expected to stay flat as the count doubles.
//
// Then small files whose streams decode to hundreds of megabytes or gigabytes go through every
// road that reads a loaded file (load, deleting page 1, copying it, drawing on it and saving, the
// simple-text test), each in a child process of its own: its wall time, its peak memory and
// whether it was refused (for drawing: "done" when the content was decoded and written anew,
// "refused" when it was kept as stored). The decode limit is 256 MB; the goal is a peak under
// 400 MB for any file; the program ends with status 1 when a road passes it. Last, small files
// whose object stream holds one value that parses into gigabytes of objects (an array of 100
// million zeros, nested arrays, millions of distinct keys), named by the cross-reference stream or
// not, and a page that the page tree lists 100,000 times, through the same roads.
//
//   pdf_page_edit_bench [--max N] [--repeat R] [--no-bombs]
// N is the largest annotation count (default 131072; counts from 8192 double up to it); each
// figure is the best of R runs (default 3).
#include "BenchSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Clock.h"
#include "platform/Ui.h"
#include "tests/pdf/reader/BombPdf.h"
#include "tests/pdf/reader/ObjectBombPdf.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two pages; page 1 (object 4) holds `links` link annotations, each pointing back at its page with
// /P and at page 2 (object 6) with /Dest, as many writers make them.
QByteArray AnnotatedFile(int links) {
    QByteArray out = "%PDF-1.4\n";
    std::vector<qint64> offsets;
    auto object = [&](int number, const QByteArray &body) {
        if (offsets.size() < static_cast<std::size_t>(number + 1))
            offsets.resize(static_cast<std::size_t>(number + 1), 0);
        offsets[static_cast<std::size_t>(number)] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto stream = [](const QByteArray &data) {
        return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const int firstLink = 8;
    QByteArray annots = "[";
    for (int i = 0; i < links; ++i)
        annots += QByteArray::number(firstLink + i) + " 0 R ";
    annots += "]";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 /MediaBox [0 0 595 842] >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    object(4, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R /Annots " +
                  annots + " >>");
    object(5, stream("BT /F1 12 Tf 72 770 Td (Linked page) Tj ET"));
    object(6, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>");
    object(7, stream("BT /F1 12 Tf 72 770 Td (Target page) Tj ET"));
    for (int i = 0; i < links; ++i) {
        const int x = 20 + (i % 50) * 11, y = 20 + (i / 50) % 70 * 11;
        object(firstLink + i, "<< /Type /Annot /Subtype /Link /Rect [" + QByteArray::number(x) + ' ' +
                                  QByteArray::number(y) + ' ' + QByteArray::number(x + 10) + ' ' +
                                  QByteArray::number(y + 10) +
                                  "] /Border [0 0 0] /P 4 0 R /Dest [6 0 R /XYZ 0 842 0] >>");
    }
    const qint64 xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size()) + "\n0000000000 65535 f\r\n";
    for (std::size_t n = 1; n < offsets.size(); ++n)
        out += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n\r\n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void Load(pdf::TPdfDocument &doc, QByteArray &bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer);
}

// Starts writing the document into memory.
void BeginOutput(pdf::TPdfDocument &doc, QBuffer &sink) {
    sink.open(QIODevice::WriteOnly);
    doc.SetOutputStream(&sink);
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
}

// Seconds taken by DeletePage(0) of a loaded document.
double DeleteSeconds(QByteArray &file) {
    pdf::TPdfDocument doc;
    Load(doc, file);
    QBuffer sink;
    BeginOutput(doc, sink);
    QElapsedTimer timer;
    timer.start();
    doc.DeletePage(0);
    return timer.nsecsElapsed() / 1e9;
}

// Seconds taken by copying page 0 of a loaded document into a new one.
double CopySeconds(QByteArray &file) {
    pdf::TPdfDocument source;
    Load(source, file);
    pdf::TPdfDocument doc;
    QBuffer sink;
    BeginOutput(doc, sink);
    QElapsedTimer timer;
    timer.start();
    doc.CopyPageFromDocument(source, 0, 1);
    return timer.nsecsElapsed() / 1e9;
}

struct RoadResult {
    double ms = -1;
    long peakKb = 0;
    char outcome = '?'; // 'k' kept or done, 'r' refused, 'x' the child died
};

// Runs `road` in a child process; it returns true when the road was done, false when refused.
RoadResult RunRoad(const std::function<bool()> &road) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer timer;
        timer.start();
        char outcome = 'r';
        try {
            outcome = road() ? 'k' : 'r';
        } catch (const std::exception &) {
            outcome = 'r';
        }
        const std::string line = std::to_string(timer.nsecsElapsed() / 1e6) + ' ' +
                                 std::to_string(bench::PeakKb()) + ' ' + outcome;
        const ssize_t written = write(fds[1], line.data(), line.size());
        _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    close(fds[1]);
    char buffer[128] = {};
    const ssize_t got = pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    RoadResult r;
    r.outcome = 'x';
    if (got > 0)
        std::sscanf(buffer, "%lf %ld %c", &r.ms, &r.peakKb, &r.outcome);
    return r;
}

const char *OutcomeText(char outcome) {
    return outcome == 'k' ? "done" : outcome == 'r' ? "refused" : "DIED";
}

std::unique_ptr<pdf::TPdfDocument> LoadCopy(const QByteArray &file) {
    auto doc = std::make_unique<pdf::TPdfDocument>();
    QByteArray bytes = file;
    Load(*doc, bytes);
    return doc;
}

// Load, delete page 1, copy page 1, draw and save. Drawing is done when the stream `stored` (when
// given) is no longer in the output: the content was decoded, not kept as it was.
std::vector<std::function<bool()>> EditRoads(const QByteArray &file, const QByteArray &stored = {}) {
    return {
        [&file] { return LoadCopy(file)->PagesCount() == 2; },
        [&file] {
            auto doc = LoadCopy(file);
            QBuffer sink;
            BeginOutput(*doc, sink);
            doc->DeletePage(0);
            doc->EndDoc();
            return true;
        },
        [&file] {
            auto source = LoadCopy(file);
            pdf::TPdfDocument doc;
            QBuffer sink;
            BeginOutput(doc, sink);
            doc.CopyPageFromDocument(*source, 0, 1);
            doc.EndDoc();
            return true;
        },
        [&file, &stored] {
            auto doc = LoadCopy(file);
            QBuffer sink;
            BeginOutput(*doc, sink);
            doc->CurrentPage()->UnicodeTextOutStr(20, 20, 0, "Drawn");
            doc->EndDoc();
            return stored.isEmpty() || !sink.data().contains(stored);
        },
    };
}

// One table row: each road's time, peak and outcome.
void PrintRoads(const char *what, const QByteArray &file, const std::vector<std::function<bool()>> &roads,
                long &worstKb) {
    std::printf("%-44s %8lld ", what, static_cast<long long>(file.size()));
    for (const auto &road : roads) {
        const RoadResult r = RunRoad(road);
        worstKb = std::max(worstKb, r.peakKb);
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.0f/%ld %s", r.ms, r.peakKb / 1024, OutcomeText(r.outcome));
        std::printf(" %-22s", cell);
        std::fflush(stdout);
    }
    std::printf("\n");
}

int RunBombs() {
    using bombpdf::Chain;
    using bombpdf::Place;
    constexpr qint64 MB = 1024 * 1024;
    struct Case {
        const char *what;
        Chain chain;
        Place place;
        qint64 size;
        QByteArray tail;
    };
    const QByteArray text = "\nBT /F1 12 Tf 20 100 Td (Inside) Tj ET\n";
    const std::vector<Case> cases = {
        {"Flate x2, RunLength, content 512 MB", Chain::FlateFlateRunLength, Place::PageContent, 512 * MB, {}},
        {"Flate x2, ASCII85 z, content 512 MB",
         Chain::FlateFlateAscii85Zeros,
         Place::PageContent,
         512 * MB,
         {}},
        {"Flate x2, RunLength, content 4 GB", Chain::FlateFlateRunLength, Place::PageContent, 4096 * MB, {}},
        {"Flate, content 600 MB", Chain::Flate, Place::PageContent, 600 * MB, {}},
        {"Flate, content 250 MB (within)", Chain::Flate, Place::PageContent, 250 * MB, text},
        {"Flate x2, RunLength, object stream 512 MB",
         Chain::FlateFlateRunLength,
         Place::ObjectStream,
         512 * MB,
         {}},
        {"Flate x2, RunLength, image 512 MB", Chain::FlateFlateRunLength, Place::Image, 512 * MB, {}},
    };
    std::printf("\n%-44s %8s  %-22s %-22s %-22s %-22s %-22s\n", "file (decoded size)", "bytes", "load ms/MB",
                "delete p1 ms/MB", "copy p1 ms/MB", "draw+save ms/MB", "simple text ms/MB");
    long worstKb = 0;
    for (const Case &c : cases) {
        const QByteArray file = bombpdf::File(c.chain, c.place, c.size, c.tail);
        const QByteArray stored = bombpdf::Encode(c.chain, c.size, c.tail);
        std::vector<std::function<bool()>> roads = EditRoads(file, stored);
        roads.push_back([&] {
            LoadCopy(file)->GetIsHaveSimpleText();
            return true;
        });
        PrintRoads(c.what, file, roads, worstKb);
    }
    // Many small pages, each content decoding to almost the limit: one budget for the document.
    {
        minipdf::Builder b;
        std::vector<minipdf::Object> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
        QByteArray kids;
        for (int i = 0; i < 32; ++i) {
            kids += QByteArray::number(10 + 2 * i) + " 0 R ";
            objects.push_back({10 + 2 * i, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents " +
                                               QByteArray::number(11 + 2 * i) + " 0 R >>"});
            objects.push_back(
                {11 + 2 * i, minipdf::Stream(bombpdf::FilterOf(Chain::FlateFlateRunLength),
                                             bombpdf::Encode(Chain::FlateFlateRunLength, 250 * MB))});
        }
        objects.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count 32 /MediaBox [0 0 300 200] >>"});
        b.AddSection(objects, "/Root 1 0 R");
        const QByteArray file = b.Data();
        const RoadResult r = RunRoad([&] {
            LoadCopy(file)->GetIsHaveSimpleText();
            return true;
        });
        worstKb = std::max(worstKb, r.peakKb);
        std::printf("%-44s %8lld  simple text: %.0f ms, %ld MB, %s\n", "32 pages of 250 MB content each",
                    static_cast<long long>(file.size()), r.ms, r.peakKb / 1024, OutcomeText(r.outcome));
    }
    // Values that parse into far more memory than their text takes.
    {
        using objectbomb::Reach;
        using objectbomb::Shape;
        struct ObjectCase {
            const char *what;
            Shape shape;
            qint64 count;
            Reach reach;
        };
        const std::vector<ObjectCase> objectCases = {
            {"100 M zeros, named", Shape::Zeros, 100000000, Reach::Named},
            {"100 M zeros, stream unnamed", Shape::Zeros, 100000000, Reach::Unnamed},
            {"100 M zeros beside a named object", Shape::Zeros, 100000000, Reach::OtherNamed},
            {"nested arrays (240 MB), named", Shape::NestedArrays, 600000, Reach::Named},
            {"20 M distinct keys, named", Shape::DistinctKeys, 20000000, Reach::Named},
        };
        std::vector<std::pair<const char *, QByteArray>> files;
        for (const ObjectCase &c : objectCases)
            files.push_back({c.what, objectbomb::File(c.shape, c.count, c.reach)});
        {
            auto objects =
                minipdf::SimpleDocument({minipdf::TextContent("One"), minipdf::TextContent("Two")});
            objects[1].body = "<< /Type /Pages /Kids [" + QByteArray("4 0 R ").repeated(100000) +
                              "6 0 R] /Count 100001 /MediaBox [0 0 300 200] >>";
            minipdf::Builder b;
            b.AddSection(objects, "/Root 1 0 R");
            files.push_back({"a page listed 100,000 times", b.Data()});
        }
        std::printf("\n%-44s %8s  %-22s %-22s %-22s %-22s\n", "object bomb", "bytes", "load ms/MB",
                    "delete p1 ms/MB", "copy p1 ms/MB", "draw+save ms/MB");
        for (const auto &[what, file] : files) {
            PrintRoads(what, file, EditRoads(file), worstKb);
        }
    }
    std::printf("highest peak: %ld MB (goal: under 400 MB)\n", worstKb / 1024);
    return worstKb / 1024 < 400 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    int maxLinks = 131072;
    int repeat = 3;
    bool bombs = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-bombs") == 0)
            bombs = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--max") == 0)
            maxLinks = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[++i]));
    }
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    const platform::PinnedClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    const platform::ScopedScriptedUi ui;

    std::printf("%9s %10s %12s %12s %16s %16s\n", "links", "file MB", "delete ms", "copy ms",
                "delete us/link", "copy us/link");
    for (int links = std::min(8192, maxLinks); links <= maxLinks; links *= 2) {
        QByteArray file = AnnotatedFile(links);
        double del = 1e9, copy = 1e9;
        try {
            for (int r = 0; r < repeat; ++r) {
                del = std::min(del, DeleteSeconds(file));
                copy = std::min(copy, CopySeconds(file));
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%d links: %s\n", links, e.what());
            return 1;
        }
        std::printf("%9d %10.1f %12.1f %12.1f %16.2f %16.2f\n", links, file.size() / 1048576.0, del * 1000,
                    copy * 1000, del * 1e6 / links, copy * 1e6 / links);
        std::fflush(stdout);
    }
    return bombs ? RunBombs() : 0;
}
