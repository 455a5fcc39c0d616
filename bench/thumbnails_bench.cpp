// Makes the thumbnails of an album just opened (in the background, as the photo list asks for
// them) from a few huge photos, once baseline and once the same photos made progressive, whose
// decoders hold the whole coefficient image (some 310 MB for 12000 x 9000) whatever the scale.
// Each variant runs in a child process so that its wall time and peak memory are its own; the
// thumbnails of both must be the same.
//
//   thumbnails_bench [--photos N] [--width W] [--height H] [--keep]
//   (defaults: 8 photos of 12000 x 9000)
#include "bench/BenchSupport.h"
#include "photos/ThumbnailCache.h"
#include "platform/ProgramGlobals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

using bench::Measured;
using bench::Options;
using bench::PhotoPath;

bool HasArgument(int argc, char **argv, const char *name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

QString ThumbnailFolder(const Options &o) {
    return o.dir + "/miniatury/";
}

// The album's thumbnails made on the cache's worker threads; every one must be announced.
int RunPhase(const Options &o) {
    G().SettingsFolder = o.dir + "/";
    MiniaturyUnit cache;
    cache.Folder = ThumbnailFolder(o);
    QStringList photos;
    for (int i = 0; i < o.photos; ++i)
        photos << PhotoPath(o.dir, i);
    int made = 0;
    QObject::connect(
        &cache, &MiniaturyUnit::ThumbnailReady,
        [&made](const QString &, const QString &thumbnail) { made += thumbnail.isEmpty() ? 0 : 1; });
    QElapsedTimer timer;
    timer.start();
    cache.MakeThumbnailsInBackground(photos);
    cache.WaitForBackgroundThumbnails();
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    if (made != o.photos) {
        std::fprintf(stderr, "%d of %d thumbnails made\n", made, o.photos);
        return 4;
    }
    return bench::WritePhaseResult(o, ms, bench::CpuMs()) ? 0 : 3;
}

QByteArray Digest(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5)
                                       : QByteArray();
}

bool SameThumbnails(const Options &a, const Options &b) {
    for (int i = 0; i < a.photos; ++i) {
        const QByteArray da = Digest(ThumbnailFolder(a) + ThumbnailFileName(PhotoPath(a.dir, i)));
        if (da.isEmpty() || da != Digest(ThumbnailFolder(b) + ThumbnailFileName(PhotoPath(b.dir, i))))
            return false;
    }
    return true;
}

void Print(const char *name, const Measured &m) {
    std::printf("%-44s %7lld ms  %8.1f MB peak  (processor %lld ms)\n", name, m.ms, m.peakKb / 1024.0,
                m.cpuMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    Options o = bench::ParseOptions(argc, argv);
    if (!HasArgument(argc, argv, "--photos"))
        o.photos = 8;
    if (!HasArgument(argc, argv, "--width"))
        o.width = 12000;
    if (!HasArgument(argc, argv, "--height"))
        o.height = 9000;
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir temp(QDir::tempPath() + "/vellumo-thumbs-bench-XXXXXX");
    if (!temp.isValid())
        return 1;
    temp.setAutoRemove(!o.keep);
    Options baseline = o;
    baseline.dir = temp.path() + "/baseline";
    bench::GeneratePhotos(baseline);
    Options progressive = o;
    progressive.dir = temp.path() + "/progressive";
    if (!bench::MakeProgressivePhotos(baseline, progressive))
        return 1;

    std::printf("\nThumbnails of %d photos of %d x %d, made in the background\n", o.photos, o.width,
                o.height);
    const qint64 one = ThumbnailMemory(PhotoPath(progressive.dir, 0), 250, 250);
    std::printf("%-44s %7.1f MB (budget %.1f MB + one progressive thumbnail's %.1f MB)\n", "memory allowed",
                (kThumbnailMemoryBudget + one) / (1024.0 * 1024.0),
                kThumbnailMemoryBudget / (1024.0 * 1024.0), one / (1024.0 * 1024.0));
    const Measured base = bench::RunChild(baseline, "thumbnails");
    Print("baseline photos", base);
    const Measured multi = bench::RunChild(progressive, "thumbnails");
    Print("progressive photos", multi);
    const bool same = SameThumbnails(baseline, progressive);
    std::printf("%-44s %s\n", "same thumbnails from both", same ? "yes" : "NO");
    if (o.keep)
        std::printf("kept in %s\n", qPrintable(temp.path()));
    return base.ms >= 0 && multi.ms >= 0 && same ? 0 : 1;
}
