// Exports an album of generated 12-megapixel photos as one PDF with the export dialog's default
// settings (title page, titles, descriptions with the author, photos scaled to 900 x 600), then
// the same album unscaled, and prints the wall time and peak memory of each. Every variant runs
// in a child process so that its figures are its own. The scaled album is also made without
// rendering ahead, and both files are compared byte for byte.
//
//   export_album_bench [--photos N] [--width W] [--height H] [--keep]
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "platform/Clock.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdio>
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
    bool keep = false;
    QString phase; // set in child processes
    QString dir;
};

QString PhotoPath(const QString &dir, int i) {
    return QString("%1/photos/photo_%2.jpg").arg(dir).arg(i, 3, 10, QChar('0'));
}

// A photo-like picture: smooth light, texture and sensor noise, so the JPEG has a realistic size
// and decoding cost (a flat picture decodes unrealistically fast).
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

long PeakKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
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
    std::vector<std::string> args = {
        exe, "--phase", phase, "--dir", o.dir.toStdString(), "--photos", std::to_string(o.photos)};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", phase, status);
        return {};
    }
    QFile result(o.dir + "/" + phase + ".result");
    if (!result.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = result.readAll().split(' ');
    return {parts.value(0).toLongLong(), parts.value(1).toLong()};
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
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString key = argv[i];
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (key == "--keep") {
            o.keep = true;
            continue;
        }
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
        ++i;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir temp(QDir::tempPath() + "/vellumo-export-bench-XXXXXX");
    if (!temp.isValid())
        return 1;
    temp.setAutoRemove(!o.keep);
    o.dir = temp.path();
    QDir().mkpath(o.dir + "/photos");
    std::printf("Generating %d photos of %d x %d in %s ...\n", o.photos, o.width, o.height,
                qPrintable(o.dir));
    std::fflush(stdout);
    std::vector<int> indexes(o.photos);
    for (int i = 0; i < o.photos; ++i)
        indexes[i] = i;
    QtConcurrent::blockingMap(indexes,
                              [&](int i) { GeneratePhoto(PhotoPath(o.dir, i), o.width, o.height, i); });
    qint64 bytes = 0;
    for (int i = 0; i < o.photos; ++i)
        bytes += QFileInfo(PhotoPath(o.dir, i)).size();
    std::printf("Photos: %.1f MB in all; %d threads\n\n", bytes / (1024.0 * 1024.0),
                QThread::idealThreadCount());
    std::fflush(stdout);

    const Measured scaled = RunChild(o, "scaled");
    Print("scaled to 900 x 600", scaled, o.dir + "/scaled/album.pdf");
    std::fflush(stdout);
    const Measured plain = RunChild(o, "scaled-no-ahead");
    Print("scaled, without rendering ahead", plain, o.dir + "/scaled-no-ahead/album.pdf");
    const bool same =
        FileDigest(o.dir + "/scaled/album.pdf") == FileDigest(o.dir + "/scaled-no-ahead/album.pdf");
    std::printf("%-34s %s\n", "byte-identical files", same ? "yes" : "NO");
    std::fflush(stdout);
    const Measured unscaled = RunChild(o, "unscaled");
    Print("unscaled", unscaled, o.dir + "/unscaled/album.pdf");
    return scaled.ms < 0 || unscaled.ms < 0 || plain.ms < 0 ? 1 : 0;
}
