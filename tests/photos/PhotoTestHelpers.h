#pragma once
// Shared set-up of the photo tests: program folders pointed at the test's own folders, and
// small generated photos.
#include "platform/ProgramGlobals.h"

#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTransform>
#include <cmath>
#include <cstdlib>

namespace phototest {

inline QString SourceResources() {
    return QStringLiteral(VELLUMO_SOURCE_DIR "/resources/");
}

// Fresh settings and temp folders; the program folder is the repository's resources folder.
class PhotoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::TestDir();
        G().SettingsFolder = dir + "settings/";
        G().TempFolder = dir + "temp/";
        G().ProgramFolder = SourceResources();
        QDir().mkpath(G().SettingsFolder);
        QDir().mkpath(G().TempFolder);
    }
    QString dir;
};

// A flat photo in any format.
inline QString MakePhoto(const QString &path, int w, int h, QColor color = QColor(40, 90, 160),
                         const char *format = nullptr) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    img.save(path, format, 95);
    return path;
}

inline bool Near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

inline std::string Describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

} // namespace phototest

#define EXPECT_PIXEL_NEAR(image, x, y, color, tol)                                                           \
    EXPECT_TRUE(phototest::Near((image).pixel((x), (y)), (color), (tol)))                                    \
        << "pixel (" << (x) << ", " << (y) << ") is " << phototest::Describe((image).pixel((x), (y)))

namespace phototest {

// What the JPEG's markers say: baseline (SOF0), the component count, and the first value of the
// first quantisation table (3 for libjpeg's tables at quality 90).
struct JpegFacts {
    bool baseline = false;
    bool progressive = false;
    int components = 0;
    int firstQuant = -1;
};

inline JpegFacts ReadJpegFacts(const QString &path) {
    QFile f(path);
    JpegFacts facts;
    if (!f.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray d = f.readAll();
    auto byte = [&](qsizetype i) { return i < d.size() ? static_cast<unsigned char>(d[i]) : 0u; };
    qsizetype i = 2;
    while (i + 4 <= d.size() && byte(i) == 0xFF) {
        const unsigned marker = byte(i + 1);
        const qsizetype len = (byte(i + 2) << 8) | byte(i + 3);
        if (marker == 0xC0)
            facts.baseline = true, facts.components = static_cast<int>(byte(i + 9));
        if (marker == 0xC2)
            facts.progressive = true;
        if (marker == 0xDB && facts.firstQuant < 0)
            facts.firstQuant = static_cast<int>(byte(i + 5));
        if (marker == 0xDA)
            break;
        i += 2 + len;
    }
    return facts;
}

// A photo whose JPEG does not compress well (noise), for tests that need a large file.
inline QString MakeNoisyJpeg(const QString &path, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            img.setPixel(x, y, qRgb(s >> 24, (s >> 16) & 0xFF, (s >> 8) & 0xFF));
        }
    img.save(path, "jpeg", 95);
    return path;
}

// A patterned JPEG, baseline or progressive.
inline QString MakePatternJpeg(const QString &path, int w, int h, bool progressive) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    QImageWriter writer(path, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(img));
    return path;
}

inline QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The picture as a turn of the photo list shows it: 1 right 90°, 2 left 90°, 3 180°, 4 mirrored
// left-right, 5 mirrored top-bottom.
inline QImage TurnedLikeThePhoto(const QImage &image, int operation) {
    switch (operation) {
    case 1:
        return image.transformed(QTransform().rotate(90));
    case 2:
        return image.transformed(QTransform().rotate(270));
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(true, false);
    default:
        return image.mirrored(false, true);
    }
}

// Every turn of the photo list, with a name for failure messages.
struct PhotoTurn {
    int operation;
    const char *name;
};
inline constexpr PhotoTurn kPhotoTurns[] = {
    {1, "90 right"}, {2, "90 left"}, {3, "180"}, {4, "mirror left-right"}, {5, "mirror top-bottom"}};

// Peak signal-to-noise ratio over every sample of two pictures of one format (0 when they differ
// in size or format).
inline double Psnr(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.format() != b.format())
        return 0;
    const int rowBytes = a.width() * a.depth() / 8;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < rowBytes; ++i) {
            const double d = double(a.constScanLine(y)[i]) - double(b.constScanLine(y)[i]);
            sum += d * d;
        }
    const double mse = sum / (double(rowBytes) * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

using testsupport::FileSizeLimit;

} // namespace phototest
