// Renders generated 12-megapixel photos to the default 900 x 600 limit and makes their
// thumbnails, the way the album output and the photo list do, and compares that with a plain
// full decode + smooth scale of the same photos. Each variant runs in a child process so that
// its wall time and peak memory are its own.
//
//   photos_render_bench [--photos N] [--width W] [--height H]
#include "bench/BenchSupport.h"
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"
#include "photos/ThumbnailCache.h"
#include "platform/ProgramGlobals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using bench::Measured;
using bench::Options;
using bench::PhotoPath;

// The program's way: reduced-scale decodes, one for the album render, one for the thumbnail.
void RunOurs(const Options &o) {
    MiniaturyUnit cache;
    cache.Folder = o.dir + "/ours/miniatury/";
    for (int i = 0; i < o.photos; ++i) {
        double w = 0, h = 0;
        const QString photo = PhotoPath(o.dir, i);
        if (RenderPhotoWithCaption(photo, 900, 600, true, w, h, "", 0, true, 0, {}, "").isEmpty() ||
            cache.GetThumbnail(photo).isEmpty())
            std::fprintf(stderr, "failed: %s\n", qPrintable(photo));
    }
}

// The same work with the program's worker pools: the thumbnails made in the background (an
// album just opened) while an export run renders with its pictures composed ahead; the scratch
// file is written in order on this thread, as the export does.
void RunPooled(const Options &o) {
    MiniaturyUnit cache;
    cache.Folder = o.dir + "/pooled/miniatury/";
    QStringList photos;
    QList<photos::RenderRequest> requests;
    for (int i = 0; i < o.photos; ++i) {
        photos << PhotoPath(o.dir, i);
        requests.push_back(
            photos::RenderRequest{PhotoPath(o.dir, i), 900, 600, true, {"", 0, true, 0, {}, ""}});
    }
    cache.MakeThumbnailsInBackground(photos);
    {
        photos::RenderAheadScope ahead(requests);
        for (const QString &photo : photos) {
            double w = 0, h = 0;
            if (RenderPhotoWithCaption(photo, 900, 600, true, w, h, "", 0, true, 0, {}, "").isEmpty())
                std::fprintf(stderr, "failed: %s\n", qPrintable(photo));
        }
    }
    cache.WaitForBackgroundThumbnails();
}

QImage PlainDecode(const QString &path) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

void PlainRender(const QImage &full, const QString &target) {
    const qreal scale = std::max(full.width() / 900.0, full.height() / 600.0);
    const QSize picture(int(full.width() / scale), int(full.height() / scale));
    QImage bitmap(picture, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter p(&bitmap);
        p.fillRect(bitmap.rect(), QColor(178, 178, 178, 128));
        p.fillRect(bitmap.rect().adjusted(2, 2, -2, -2), Qt::white);
        p.drawImage(5, 5,
                    full.scaled(picture - QSize(10, 10), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    photos::SaveImageAtomically(bitmap, target, "jpeg", 90);
}

void PlainThumbnail(const QImage &full, const QString &target) {
    const qreal t = std::min(250.0 / full.width(), 250.0 / full.height());
    const QImage thumb = full.scaled(int(full.width() * t), int(full.height() * t), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    photos::SaveImageAtomically(thumb.convertToFormat(QImage::Format_RGB32), target, "bmp");
}

// The plain way: a full decode and a smooth scale for the render, and again for the thumbnail
// (two separate operations, as in the program); with `shared`, one decode serves both.
void RunPlain(const Options &o, bool shared) {
    photos::EnsurePhotoAllocationLimit();
    const QString out = G().SettingsFolder;
    for (int i = 0; i < o.photos; ++i) {
        const QImage full = PlainDecode(PhotoPath(o.dir, i));
        if (full.isNull()) {
            std::fprintf(stderr, "failed: %d\n", i);
            continue;
        }
        PlainRender(full, out + "tempfile.jpg");
        PlainThumbnail(shared ? full : PlainDecode(PhotoPath(o.dir, i)),
                       out + QString("thumb_%1.bmp").arg(i));
    }
}

// Runs one variant and writes "<milliseconds> <peak kB>" to <dir>/<phase>.result.
int RunPhase(const Options &o) {
    G().SettingsFolder = o.dir + "/" + o.phase + "/";
    QDir().mkpath(G().SettingsFolder);
    QElapsedTimer timer;
    timer.start();
    if (o.phase == "ours")
        RunOurs(o);
    else if (o.phase == "pooled")
        RunPooled(o);
    else if (o.phase == "plain")
        RunPlain(o, false);
    else if (o.phase == "plainshared")
        RunPlain(o, true);
    else if (o.phase != "idle")
        return 2;
    const qint64 ms = timer.elapsed();
    return bench::WritePhaseResult(o, ms) ? 0 : 3;
}

std::string Mb(long kb) {
    return std::to_string(kb / 1024) + "." + std::to_string((kb % 1024) * 10 / 1024) + " MB";
}

} // namespace

int main(int argc, char **argv) {
    Options o = bench::ParseOptions(argc, argv);
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir temp(QDir::tempPath() + "/vellumo-bench-XXXXXX");
    if (!temp.isValid())
        return 1;
    o.dir = temp.path();
    const qint64 bytes = bench::GeneratePhotos(o);
    std::printf("Average photo file: %lld KB\n\n", bytes / 1024 / std::max(1, o.photos));

    const Measured idle = bench::RunChild(o, "idle");
    const Measured ours = bench::RunChild(o, "ours");
    const Measured pooled = bench::RunChild(o, "pooled");
    const Measured plain = bench::RunChild(o, "plain");
    const Measured plainShared = bench::RunChild(o, "plainshared");
    for (const Measured *m : {&idle, &ours, &pooled, &plain, &plainShared})
        if (m->ms < 0) {
            std::fprintf(stderr, "a variant failed\n");
            return 1;
        }
    auto row = [](const char *name, const Measured &m) {
        std::printf("%-66s %6lld ms  %s\n", name, m.ms, Mb(m.peakKb).c_str());
    };
    auto ratio = [](const char *name, const Measured &slow, const Measured &fast) {
        const qint64 r = fast.ms > 0 ? slow.ms * 100 / fast.ms : 0;
        std::printf("  %-64s %lld.%02lld x\n", name, r / 100, r % 100);
    };
    std::printf("%-66s %9s  %s\n", "variant (each in its own process)", "wall", "peak memory");
    row("process start only", idle);
    row("A  reduced decode: render 900x600 + thumbnail, one thread", ours);
    row("B  reduced decode, worker pools (render ahead + background thumbs)", pooled);
    row("C  plain full decode + smooth scale, for render and for thumbnail", plain);
    row("D  plain full decode + smooth scale, one decode for both", plainShared);
    std::printf("\nSpeed-up (aim: at least 3 x)\n");
    ratio("B over C (the program's way vs plain)", plain, pooled);
    ratio("A over C (single thread)", plain, ours);
    ratio("B over D", plainShared, pooled);
    ratio("A over D", plainShared, ours);
    return 0;
}
