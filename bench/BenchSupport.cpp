/*
 * Implements the benchmark helpers. Photos are generated and made progressive on all cores with
 * QtConcurrent; a measured variant runs in a child spawned from this same executable with --phase,
 * --dir and --photos, does its work and calls WritePhaseResult, whose result file RunChild reads
 * back once the child exits with status 0. Peak memory comes from VmHWM in /proc/self/status and
 * processor time from getrusage, both for the calling process.
 */
#include "bench/BenchSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>
#include <numeric>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include <jpeglib.h>

// posix_spawn passes this process's environment, so a child keeps the platform
// PreferOffscreenPlatform set.
extern char **environ;

namespace bench {

namespace {

// A photo-like picture: smooth light, texture and sensor noise, so the JPEG has a realistic size
// and decoding cost (a flat picture decodes unrealistically fast).
void GeneratePhoto(const QString &path, int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    // Each seed starts the generator at its own state, so every photo gets different noise.
    quint32 s = 2654435761u * quint32(seed + 1);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top four bits of the state give noise from -8 to 7; the texture term below runs
            // from -8 to 8 in diagonal stripes.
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

// Rewrites a JPEG as a progressive one with the same coefficients (the pixels stay the same).
bool MakeProgressive(const QString &from, const QString &to) {
    FILE *in = std::fopen(QFile::encodeName(from).constData(), "rb");
    FILE *out = std::fopen(QFile::encodeName(to).constData(), "wb");
    bool ok = in && out;
    if (ok) {
        jpeg_decompress_struct d;
        jpeg_compress_struct c;
        jpeg_error_mgr de, ce;
        d.err = jpeg_std_error(&de);
        c.err = jpeg_std_error(&ce);
        jpeg_create_decompress(&d);
        jpeg_create_compress(&c);
        jpeg_stdio_src(&d, in);
        jpeg_read_header(&d, TRUE);
        // Reading the coefficients and copying the critical parameters keeps quantization and
        // sampling, so the coefficients are written out without re-quantizing.
        jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&d);
        jpeg_stdio_dest(&c, out);
        jpeg_copy_critical_parameters(&d, &c);
        jpeg_simple_progression(&c);
        jpeg_write_coefficients(&c, coefficients);
        jpeg_finish_compress(&c);
        // The compressor finishes first because the coefficient arrays belong to the decompressor
        // and must stay until they are written.
        jpeg_finish_decompress(&d);
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
    }
    if (in)
        std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace

// Every key but --keep takes the next argument as its value, unknown keys too: with --keep
// --photos 8 --huge 2, keep is set, photos is 8, and --huge is skipped with its 2. A missing or
// non-numeric value reads as 0.
Options ParseOptions(int argc, char **argv) {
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
        else if (key == "--many")
            o.many = value.toInt();
        else if (key == "--phase")
            o.phase = value;
        else if (key == "--dir")
            o.dir = value;
        ++i;
    }
    return o;
}

void PreferOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Example: dir /tmp/b and i 7 give /tmp/b/photos/photo_0007.jpg; numbers past four digits just
// grow longer.
QString PhotoPath(const QString &dir, int i) {
    return QString("%1/photos/photo_%2.jpg").arg(dir).arg(i, 4, 10, QChar('0'));
}

qint64 GeneratePhotos(const Options &o) {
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
    // A photo that was not saved counts 0 bytes here.
    for (int i = 0; i < o.photos; ++i)
        bytes += QFileInfo(PhotoPath(o.dir, i)).size();
    return bytes;
}

bool MakeProgressivePhotos(const Options &source, const Options &target) {
    QDir().mkpath(target.dir + "/photos");
    // The count comes from target, so source must hold at least that many photos.
    std::vector<int> indexes(size_t(target.photos));
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> failed{0};
    QtConcurrent::blockingMap(indexes, [&](int i) {
        if (!MakeProgressive(PhotoPath(source.dir, i), PhotoPath(target.dir, i)))
            ++failed;
    });
    return failed == 0;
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

qint64 CpuMs() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool WritePhaseResult(const Options &o, qint64 ms, qint64 cpuMs) {
    QFile result(o.dir + "/" + o.phase + ".result");
    if (!result.open(QIODevice::WriteOnly))
        return false;
    result.write(QByteArray::number(ms) + ' ' + QByteArray::number(qint64(PeakKb())) + ' ' +
                 QByteArray::number(cpuMs));
    return true;
}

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
    // Failing to wait, a signal, or any non-zero exit such as the phases' 3 or 4 gives ms -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", phase, status);
        return {};
    }
    QFile result(o.dir + "/" + phase + ".result");
    if (!result.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = result.readAll().split(' ');
    // A result of 1500 204800 reads as ms 1500, peakKb 204800 and cpuMs -1; a missing number reads
    // as 0.
    return {parts.value(0).toLongLong(), parts.value(1).toLong(), parts.value(2, "-1").toLongLong()};
}

} // namespace bench
