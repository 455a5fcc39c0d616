// Renders generated 12-megapixel photos to the default 900 x 600 limit and makes their
// thumbnails, the way the album output and the photo list do, and compares that with a plain
// full decode + smooth scale of the same photos. Each variant runs in a child process so that
// its wall time and peak memory are its own.
//
//   photos_render_bench [--photos N] [--width W] [--height H]
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"
#include "photos/ThumbnailCache.h"
#include "platform/ProgramGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Options {
    int photos = 100;
    int width = 4000;
    int height = 3000;
    QString phase; // set in child processes
    QString dir;
};

QString PhotoPath(const QString &dir, int i) {
    return QString("%1/photos/photo_%2.jpg").arg(dir).arg(i, 3, 10, QChar('0'));
}

// A photo-like picture: smooth light with texture and sensor noise, so the JPEG is of a
// realistic size (a flat picture decodes unrealistically fast).
void GeneratePhoto(const QString &path, int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = 2654435761u * quint32(seed + 1);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int noise = int(s >> 28) - 8;
            const int tex = ((x / 3 + y / 5 + seed) % 17) - 8;
            const int r = 60 + 150 * x / w + tex + noise;
            const int g = 90 + 100 * y / h + noise;
            const int b = 200 - 120 * (x + y) / (w + h) + tex;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    img.save(path, "jpeg", 90);
}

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

long PeakKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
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
    QFile result(o.dir + "/" + o.phase + ".result");
    if (!result.open(QIODevice::WriteOnly))
        return 3;
    result.write(QByteArray::number(ms) + ' ' + QByteArray::number(qint64(PeakKb())));
    return 0;
}

struct Measured {
    qint64 ms = -1;
    long peakKb = 0;
};

Measured RunChild(const Options &o, const char *phase) {
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    const std::string dir = o.dir.toStdString();
    const std::string photos = std::to_string(o.photos);
    std::vector<std::string> args = {exe, "--phase", phase, "--dir", dir, "--photos", photos};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QFile result(o.dir + "/" + phase + ".result");
    if (!result.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = result.readAll().split(' ');
    return {parts.value(0).toLongLong(), parts.value(1).toLong()};
}

std::string Mb(long kb) {
    return std::to_string(kb / 1024) + "." + std::to_string((kb % 1024) * 10 / 1024) + " MB";
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = argv[i], value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--photos")
            o.photos = value.toInt();
        else if (key == "--width")
            o.width = value.toInt();
        else if (key == "--height")
            o.height = value.toInt();
        else if (key == "--phase")
            o.phase = value;
        else if (key == "--dir")
            o.dir = value;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir temp(QDir::tempPath() + "/vellumo-bench-XXXXXX");
    if (!temp.isValid())
        return 1;
    o.dir = temp.path();
    QDir().mkpath(o.dir + "/photos");
    std::printf("Generating %d photos of %d x %d in %s ...\n", o.photos, o.width, o.height,
                qPrintable(o.dir));
    std::vector<int> indexes(o.photos);
    for (int i = 0; i < o.photos; ++i)
        indexes[i] = i;
    QtConcurrent::blockingMap(indexes,
                              [&](int i) { GeneratePhoto(PhotoPath(o.dir, i), o.width, o.height, i); });
    qint64 bytes = 0;
    for (int i = 0; i < o.photos; ++i)
        bytes += QFileInfo(PhotoPath(o.dir, i)).size();
    std::printf("Average photo file: %lld KB\n\n", bytes / 1024 / std::max(1, o.photos));

    const Measured idle = RunChild(o, "idle");
    const Measured ours = RunChild(o, "ours");
    const Measured pooled = RunChild(o, "pooled");
    const Measured plain = RunChild(o, "plain");
    const Measured plainShared = RunChild(o, "plainshared");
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
