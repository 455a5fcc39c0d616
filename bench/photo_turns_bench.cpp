// Turns a camera-sized photo of each sampling four times to the right, the way the photo list's
// rotate command does, and prints the time a turn takes and how close the picture stays to the
// original (PSNR of the decoded pixels): the blocks moved (by TurboJPEG, or through libjpeg's
// coefficients for samplings TurboJPEG does not name) or the picture encoded anew.
//
//   photo_turns_bench
#include "bench/BenchSupport.h"
#include "photos/PhotoRotation.h"
#include "tests/photos/SampledJpeg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// A photograph-like JPEG at quality 92 with the luma sampled `h` x `v` times the chroma.
QByteArray CameraJpeg(int w, int h, int lumaH, int lumaV) {
    std::vector<unsigned char> samples(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                samples[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = static_cast<unsigned char>(
                    127 + 70 * std::sin(x * 0.05 + y * 0.031) * std::cos(y * 0.013 + x * 0.002) +
                    50 * std::sin(x * (0.003 + 0.002 * c) + y * (0.005 - 0.001 * c) + 2 * c));
    return phototest::EncodedJpeg(w, h, {phototest::Sampling::YCbCr, {{lumaH, lumaV}, {1, 1}, {1, 1}}},
                                  samples);
}

double Psnr(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

int main(int argc, char **argv) {
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const struct {
        const char *name;
        int w, h, lumaH, lumaV;
    } photos[] = {
        {"4:2:0, whole blocks (moved by TurboJPEG)", 1792, 1200, 2, 2},
        {"4:1:1, whole blocks (moved through libjpeg)", 1792, 1216, 4, 1},
        {"4:2:0, part edge blocks (encoded anew)", 1800, 1200, 2, 2},
        {"4:1:1, part edge blocks (encoded anew)", 1800, 1200, 4, 1},
    };
    std::printf("%-46s %10s %12s\n", "photo", "ms a turn", "PSNR after 4");
    for (const auto &p : photos) {
        const QString path = dir.filePath("photo.jpg");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(CameraJpeg(p.w, p.h, p.lumaH, p.lumaV)) <= 0)
            return 1;
        f.close();
        QFile::remove(PhotoBackupPath(path));
        const QImage original = QImage(path).convertToFormat(QImage::Format_RGB32);
        QElapsedTimer timer;
        timer.start();
        for (int turn = 0; turn < 4; ++turn)
            if (RotateFlipPhotoWithBackup(path, 1) != PhotoRotationResult::Done) {
                std::printf("%-46s refused\n", p.name);
                return 1;
            }
        const double ms = timer.elapsed() / 4.0;
        std::printf("%-46s %10.1f %9.2f dB\n", p.name, ms,
                    Psnr(QImage(path).convertToFormat(QImage::Format_RGB32), original));
    }
    return 0;
}
