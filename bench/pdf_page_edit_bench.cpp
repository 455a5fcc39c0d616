// Deletes and copies a page that carries many link annotations, in files of growing size, and
// reports the wall time of each operation. Resolving a reference is a look-up by object number, so
// the time per annotation is expected to stay flat as the count doubles.
//
//   pdf_page_edit_bench [--max N] [--repeat R]
// N is the largest annotation count (default 131072; counts from 8192 double up to it); each
// figure is the best of R runs (default 3).
#include "BenchSupport.h"
#include "pdf/document/PdfDoc.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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

} // namespace

int main(int argc, char **argv) {
    int maxLinks = 131072;
    int repeat = 3;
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
    return 0;
}
