// Writes a long text document (one line of Polish text per page, in the album's Unicode font
// path, so every page carries its own embedded font subset) and reports the wall time of drawing
// the pages and of writing the file, the file size and the peak memory. The writer is expected to
// keep its memory flat however many pages the document has, so the run is repeated at a tenth of
// the pages for comparison. Each run is a child process, so that its peak memory is its own.
//
//   pdf_long_document_bench [--pages N] [--in-process] [--output FILE]
// --in-process writes only the N-page document, in this process (for a heap profiler); --output
// also keeps it as FILE.
#include "pdf/document/PdfDoc.h"
#include "platform/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Figures {
    double drawSeconds = 0;
    double writeSeconds = 0;
    qint64 fileBytes = 0;
};

Figures WriteDocument(const QString &path, int pages) {
    const platform::PinnedClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    pdf::TPdfDocument doc;
    doc.FileName = path;
    doc.SetAutoLaunch(false);
    QElapsedTimer timer;
    timer.start();
    doc.BeginDoc();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            doc.AddPage();
        pdf::TPdfPage *page = doc.CurrentPage();
        page->SetPageSize(pdf::psUserDefined);
        page->SetOrientation(pdf::vpoPortrait);
        page->SetPageWidth(595);
        page->SetPageHeight(842);
        page->SetFont(QStringLiteral("Arial"), {}, 12, 0, false);
        page->UnicodeTextOutStr(
            72, 72, 0, QString::fromUtf8("Strona %1: zażółć gęślą jaźń, pchnąć w tę łódź jeża.").arg(i + 1));
    }
    Figures f;
    f.drawSeconds = timer.restart() / 1000.0;
    doc.EndDoc();
    f.writeSeconds = timer.elapsed() / 1000.0;
    f.fileBytes = QFileInfo(path).size();
    return f;
}

// Writes one document and prints its line; false when it failed. The file is removed unless kept.
bool Run(const QString &dir, int pages, const QString &kept = {}) {
    const QString path = kept.isEmpty() ? dir + QStringLiteral("/long-%1.pdf").arg(pages) : kept;
    Figures f;
    try {
        f = WriteDocument(path, pages);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%d pages: %s\n", pages, e.what());
        return false;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%6d pages   draw %6.2f s   write %5.2f s   file %7.1f MB   peak memory %6.1f MB\n", pages,
                f.drawSeconds, f.writeSeconds, f.fileBytes / 1048576.0, usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
    if (kept.isEmpty())
        QFile::remove(path);
    return true;
}

bool RunChild(const QString &dir, int pages) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(Run(dir, pages) ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int pages = 10000;
    bool inProcess = false;
    QString output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc)
            pages = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--in-process") == 0)
            inProcess = true;
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process at start: %.1f MB\n", usage.ru_maxrss / 1024.0);
    if (inProcess || !output.isEmpty())
        return Run(dir.path(), pages, output) ? 0 : 1;
    bool ok = true;
    if (pages >= 10)
        ok = RunChild(dir.path(), pages / 10) && ok;
    ok = RunChild(dir.path(), pages) && ok;
    return ok ? 0 : 1;
}
