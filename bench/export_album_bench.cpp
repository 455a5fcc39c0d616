// Exports an album of generated 12-megapixel photos as one PDF with the export dialog's default
// settings (title page, titles, descriptions with the author, photos scaled to 900 x 600), then
// the same album unscaled, and prints the wall time and peak memory of each. Every variant runs
// in a child process so that its figures are its own. The scaled album is also made without
// rendering ahead, and both files are compared byte for byte.
//
//   export_album_bench [--photos N] [--width W] [--height H] [--keep]
#include "bench/BenchSupport.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "platform/Clock.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using bench::Measured;
using bench::Options;
using bench::PhotoPath;

// The request the export dialog makes with its default settings for the generated album.
exporting::ExportRequest AlbumRequest(const Options &o, const QString &outFolder, bool scaled) {
    exporting::ExportRequest r;
    for (int i = 0; i < o.photos; ++i) {
        r.PhotoFiles << PhotoPath(o.dir, i);
        r.PhotoTitles << QString::fromUtf8("Zdjęcie %1").arg(i + 1);
        r.PhotoDescriptions
            << QString::fromUtf8("Widok numer %1, zrobiony o świcie nad jeziorem.").arg(i + 1);
    }
    r.TitlePagePhotos = {r.PhotoFiles.value(0), r.PhotoFiles.value(1), r.PhotoFiles.value(2)};
    r.AlbumName = QString::fromUtf8("Album próbny");
    r.AlbumDescription = QString::fromUtf8("Sto zdjęć po dwanaście megapikseli.");
    r.Folder = outFolder;
    r.FileName = QStringLiteral("album");
    r.Pdf.scale = scaled;
    return r;
}

// Runs one variant and writes "<milliseconds> <peak kB> <pages written>" to <dir>/<phase>.result.
int RunPhase(const Options &o) {
    const QString work = o.dir + "/" + o.phase + "/";
    G().SettingsFolder = work;
    QDir().mkpath(work);
    QFile::remove(work + "album.pdf");
    platform::ScopedScriptedUi ui; // answers "no" to the question whether to open the album
    const platform::PinnedClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    const bool scaled = o.phase != "unscaled";
    composer::AlbumPageComposer composer;
    exporting::ExportProgress progress;
    exporting::ExportRunner runner(composer, progress);
    runner.RenderAhead = o.phase != "scaled-no-ahead";
    const exporting::ExportRequest request = AlbumRequest(o, work, scaled);

    QElapsedTimer timer;
    timer.start();
    const exporting::ExportOutcome outcome = runner.Run(request);
    const qint64 ms = timer.elapsed();
    if (outcome.createdFiles.size() != 1 || !outcome.failedPhotos.isEmpty())
        return 4;
    return bench::WritePhaseResult(o, ms) ? 0 : 3;
}

QByteArray FileDigest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

void Print(const char *name, const Measured &m, const QString &pdf) {
    std::printf("%-34s wall %7.2f s   peak memory %7.1f MB   file %7.1f MB\n", name, m.ms / 1000.0,
                m.peakKb / 1024.0, QFileInfo(pdf).size() / (1024.0 * 1024.0));
}

} // namespace

int main(int argc, char **argv) {
    Options o = bench::ParseOptions(argc, argv);
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir temp(QDir::tempPath() + "/vellumo-export-bench-XXXXXX");
    if (!temp.isValid())
        return 1;
    temp.setAutoRemove(!o.keep);
    o.dir = temp.path();
    const qint64 bytes = bench::GeneratePhotos(o);
    std::printf("Photos: %.1f MB in all; %d threads\n\n", bytes / (1024.0 * 1024.0),
                QThread::idealThreadCount());
    std::fflush(stdout);

    const Measured scaled = bench::RunChild(o, "scaled");
    Print("scaled to 900 x 600", scaled, o.dir + "/scaled/album.pdf");
    std::fflush(stdout);
    const Measured plain = bench::RunChild(o, "scaled-no-ahead");
    Print("scaled, without rendering ahead", plain, o.dir + "/scaled-no-ahead/album.pdf");
    const bool same =
        FileDigest(o.dir + "/scaled/album.pdf") == FileDigest(o.dir + "/scaled-no-ahead/album.pdf");
    std::printf("%-34s %s\n", "byte-identical files", same ? "yes" : "NO");
    std::fflush(stdout);
    const Measured unscaled = bench::RunChild(o, "unscaled");
    Print("unscaled", unscaled, o.dir + "/unscaled/album.pdf");
    return scaled.ms < 0 || unscaled.ms < 0 || plain.ms < 0 ? 1 : 0;
}
