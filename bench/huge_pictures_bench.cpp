// Peak memory of tiny files that hold huge pictures, in every place a photo is read: a 16384 x
// 16384 PNG, a 35-byte GIF of 16000 x 16000 and a lossless WebP of 16383 x 16383 (all under the
// pixel limit) made into a thumbnail, a preview, an HTML album page and a PDF album with a title
// page. Each runs in a child process of its own; the figures are set against the decoded
// picture's size (4 bytes a pixel). Targets: the thumbnail, the preview and the HTML page under
// 1.1 times, the PDF album (and the title page's picture alone) under 1.3 times.
//
// Then a PNG holding 200 zTXt chunks that inflate to 8 MiB each, made into a thumbnail, against
// the same picture without them: reading a photo inflates no text.
//
//   huge_pictures_bench [--keep]
#include "bench/BenchSupport.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "output/html/HtmlAlbumWriter.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "photos/ThumbnailCache.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <zlib.h>

namespace {

using bench::Measured;
using bench::Options;

struct Picture {
    const char *name;
    const char *file;
    QSize size;
};
const Picture kPictures[] = {{"png", "huge.png", QSize(16384, 16384)},
                             {"gif", "huge.gif", QSize(16000, 16000)},
                             {"webp", "huge.webp", QSize(16383, 16383)}};
const char *const kPlaces[] = {"thumbnail", "preview", "html", "title", "pdf"};

QByteArray PngChunk(const char *type, const QByteArray &data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + body + crc;
}

// An RGB PNG of a soft gradient, deflated row by row (never whole in memory); `texts` go before
// the image data.
bool WriteGradientPng(const QString &path, int w, int h, const QByteArray &texts = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(w), header.data());
    qToBigEndian<quint32>(quint32(h), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    f.write("\x89PNG\r\n\x1a\n", 8);
    f.write(PngChunk("IHDR", header));
    f.write(texts);
    z_stream z{};
    deflateInit(&z, 6);
    QByteArray row(1 + 3 * qsizetype(w), '\0');
    QByteArray out(1 << 20, '\0');
    for (int y = 0; y <= h; ++y) {
        if (y < h)
            for (int x = 0; x < w; ++x) {
                row[1 + 3 * x] = char(x * 255 / w);
                row[2 + 3 * x] = char(y * 255 / h);
                row[3 + 3 * x] = char(128);
            }
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = y < h ? uInt(row.size()) : 0;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
            const qsizetype n = out.size() - qsizetype(z.avail_out);
            if (n > 0)
                f.write(PngChunk("IDAT", out.left(n)));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    f.write(PngChunk("IEND", {}));
    return f.error() == QFile::NoError;
}

// 35 bytes: a two-colour 16000 x 16000 GIF whose one frame codes a single pixel.
QByteArray TinyHugeGif() {
    QByteArray d("GIF89a", 6);
    const auto le16 = [&d](int v) {
        d += char(v & 0xFF);
        d += char(v >> 8);
    };
    le16(16000);
    le16(16000);
    d += char(0x80); // a global table of two colours
    d += char(0);
    d += char(0);
    d += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    d += char(0x2C);
    le16(0);
    le16(0);
    le16(16000);
    le16(16000);
    d += char(0);
    d += QByteArray("\x02\x02\x44\x01\x00\x3B", 6); // code size 2: clear, 0, end; trailer
    return d;
}

// A zTXt chunk that inflates to 8 MiB.
QByteArray BigText() {
    return PngChunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(8 << 20, 'a'), 9).mid(4));
}

bool MakePictures(const Options &o) {
    QFile gif(o.dir + "/huge.gif");
    if (!gif.open(QIODevice::WriteOnly) || gif.write(TinyHugeGif()) != 35)
        return false;
    gif.close();
    if (!WriteGradientPng(o.dir + "/huge.png", 16384, 16384))
        return false;
    {
        QImage flat(16383, 16383, QImage::Format_RGB32);
        if (flat.isNull())
            return false;
        flat.fill(QColor(90, 140, 200));
        QImageWriter webp(o.dir + "/huge.webp", "webp");
        webp.setQuality(100); // lossless
        if (!webp.write(flat))
            return false;
    }
    QByteArray texts;
    const QByteArray text = BigText();
    for (int i = 0; i < 200; ++i)
        texts += text;
    return WriteGradientPng(o.dir + "/texts.png", 3000, 2000, texts) &&
           WriteGradientPng(o.dir + "/plain.png", 3000, 2000);
}

exporting::ExportRequest OnePhotoAlbum(const QString &photo, const QString &work, bool html) {
    exporting::ExportRequest r;
    r.Mode = html ? exporting::ModeHtmlAlbum : exporting::ModePdfAlbum;
    r.PhotoFiles = {photo};
    r.PhotoTitles = {QStringLiteral("Zdjęcie")};
    r.PhotoDescriptions = {QString()};
    r.TitlePagePhotos = {photo};
    r.Pdf.showStartPage = true;
    r.AlbumName = r.HtmlAlbumName = QStringLiteral("Album");
    r.Folder = r.HtmlFolder = work;
    r.FileName = r.HtmlFileName = QStringLiteral("album");
    r.Pdf.scaleMaxW = r.Html.scaleMaxW = QStringLiteral("900");
    r.Pdf.scaleMaxH = r.Html.scaleMaxH = QStringLiteral("600");
    return r;
}

// One picture in one place: "<picture>-<place>".
int RunPhase(const Options &o) {
    const QString picture = o.phase.section('-', 0, 0), place = o.phase.section('-', 1);
    const QString photo =
        o.dir + "/" + (picture == "texts" || picture == "plain" ? picture + ".png" : "huge." + picture);
    const QString work = o.dir + "/" + o.phase + "/";
    QDir().mkpath(work);
    G().SettingsFolder = work;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    if (place == "thumbnail") {
        done = !MakeThumbnail(photo, work + "thumb.bmp", work, 160, 120).isEmpty();
    } else if (place == "preview") {
        done =
            !photos::LoadPhotoScaled(photo, photos::FitPhotoToLimits(photos::ReadPhotoSize(photo), 800, 600))
                 .isNull();
    } else if (place == "title") {
        // The title page's picture alone: the photo plus 10 pixels each way.
        done = !photos::EncodePictureToWidth(photo, composer::kTitlePhotoWidth, false).jpeg.isEmpty();
    } else {
        platform::ScopedScriptedUi ui;
        composer::AlbumPageComposer composer;
        exporting::ExportProgress progress;
        exporting::ExportRunner runner(composer, progress);
        html::HtmlAlbumWriter writer;
        runner.HtmlWriter = writer.AsExportHook();
        const exporting::ExportOutcome outcome = runner.Run(OnePhotoAlbum(photo, work, place == "html"));
        done = outcome.createdFiles.size() == 1 && outcome.failedPhotos.isEmpty();
    }
    const qint64 ms = timer.elapsed();
    if (!done)
        return 4;
    return bench::WritePhaseResult(o, ms) ? 0 : 3;
}

} // namespace

int main(int argc, char **argv) {
    bench::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    Options o = bench::ParseOptions(argc, argv);
    if (!o.phase.isEmpty())
        return RunPhase(o);

    QTemporaryDir tmp;
    tmp.setAutoRemove(!o.keep);
    o.dir = tmp.path();
    std::printf("Making the pictures in %s ...\n", qPrintable(o.dir));
    if (!MakePictures(o)) {
        std::fprintf(stderr, "could not make the pictures\n");
        return 2;
    }
    int over = 0;
    std::printf("%-6s %-10s %10s %8s %7s %7s\n", "file", "place", "peak MB", "x pic", "target", "ms");
    for (const Picture &p : kPictures) {
        const double pictureKb = double(p.size.width()) * p.size.height() * 4 / 1024;
        for (const char *place : kPlaces) {
            const QString phase = QString(p.name) + "-" + place;
            const Measured m = bench::RunChild(o, phase.toLatin1().constData());
            const double ratio = double(m.peakKb) / pictureKb;
            const double target = QByteArray(place) == "pdf" || QByteArray(place) == "title" ? 1.3 : 1.1;
            const bool within = m.ms >= 0 && ratio < target;
            over += within ? 0 : 1;
            std::printf("%-6s %-10s %10.0f %8.2f %7.1f %7lld %s\n", p.name, place, m.peakKb / 1024.0, ratio,
                        target, static_cast<long long>(m.ms),
                        m.ms < 0 ? "FAILED"
                        : within ? ""
                                 : "OVER");
        }
    }
    const Measured plain = bench::RunChild(o, "plain-thumbnail");
    const Measured texts = bench::RunChild(o, "texts-thumbnail");
    std::printf(
        "\nThumbnail of a 3000 x 2000 PNG: %lld ms, %ld MB; with 200 zTXt chunks of 8 MiB: %lld ms, %ld MB\n",
        static_cast<long long>(plain.ms), plain.peakKb / 1024, static_cast<long long>(texts.ms),
        texts.peakKb / 1024);
    const bool textsCheap =
        texts.ms >= 0 && texts.ms <= plain.ms * 2 + 50 && texts.peakKb <= plain.peakKb * 1.1;
    std::printf("%s\n", textsCheap ? "Texts cost nothing." : "Texts cost time or memory.");
    return over == 0 && textsCheap ? 0 : 1;
}
