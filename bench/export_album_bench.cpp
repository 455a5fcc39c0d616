// Exports an album of generated camera-like photos as one PDF with the export dialog's default
// settings (title page, titles, descriptions with the author, photos scaled to 900 x 600), then
// the same album unscaled, and measures beside them, on the same photos and all cores, the limit
// of what the work could cost: each photo only decoded and encoded again with libjpeg at quality
// 90 (scaled: decoded at the DCT scale at or above the picture's size; unscaled: at full size).
// Then it exports an album of many small photos in both modes, to show that peak memory does not
// grow with the album. Every variant runs in a child process so that its wall time and peak
// memory are its own. The scaled album is also made without rendering ahead, and both files are
// compared byte for byte. The HTML album of the same photos (900 x 600, the dialog's defaults) is
// measured beside the scaled PDF album; its photo files are compared with the whole-bitmap
// renderer's.
//
// The progressive part exports the same album with the photos made progressive (losslessly, so
// the pictures are the same), scaled and unscaled, against the baseline album's time; then a
// few very large progressive photos, whose decoders alone hold hundreds of megabytes each. Last,
// decompression bombs go through every place that decodes a photo, each of which must refuse them.
//
//   export_album_bench [--photos N] [--width W] [--height H] [--many N] [--keep]
//                      [--progressive N] [--huge N] [--huge-width W] [--huge-height H]
//   (defaults: 24 photos of 4000 x 3000, 1000 small photos of 640 x 480; progressive: the same
//   photos (--progressive N takes N photos of the album's size instead, 0 leaves the part out),
//   8 huge photos of 12000 x 9000)
#include "bench/BenchSupport.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "output/html/HtmlAlbumWriter.h"
#include "photos/JpegRows.h"
#include "photos/PhotoDrawing.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoRotation.h"
#include "photos/RenderAhead.h"
#include "photos/ThumbnailCache.h"
#include "platform/Clock.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using bench::Measured;
using bench::Options;
using bench::PhotoPath;

constexpr int kMaxWidth = 900, kMaxHeight = 600;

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
    r.AlbumDescription = QString::fromUtf8("Zdjęcia po dwanaście megapikseli.");
    r.Folder = outFolder;
    r.FileName = QStringLiteral("album");
    r.Pdf.scale = scaled;
    r.Pdf.scaleMaxW = QString::number(kMaxWidth);
    r.Pdf.scaleMaxH = QString::number(kMaxHeight);
    return r;
}

// Decodes one photo at the DCT scale at or above `wanted` (its own size: full) and encodes it
// again at quality 90, a band of rows at a time.
bool DecodeAndEncode(const QString &path, bool scaled) {
    photos::JpegRowReader reader;
    if (!reader.Open(path))
        return false;
    const QSize stored = reader.StoredSize();
    int scaleNum = 8;
    if (scaled) {
        const QSize wanted = photos::FitPhotoToLimits(stored, kMaxWidth, kMaxHeight);
        while (scaleNum > 1 && (stored.width() * (scaleNum - 1) + 7) / 8 >= wanted.width() &&
               (stored.height() * (scaleNum - 1) + 7) / 8 >= wanted.height())
            --scaleNum;
    }
    const QSize size = reader.Start(scaleNum);
    if (size.isEmpty() || reader.RowFormat() != QImage::Format_RGB32)
        return false;
    QByteArray jpeg;
    photos::JpegRowWriter writer;
    if (!writer.Start(&jpeg, size, 90, 3780, 3780))
        return false;
    QImage band(size.width(), 16, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); y += band.height()) {
        const int rows = std::min(band.height(), size.height() - y);
        if (!reader.ReadRows(band.bits(), band.bytesPerLine(), rows))
            return false;
        if (!writer.WriteRows(rows == band.height() ? band : band.copy(0, 0, size.width(), rows)))
            return false;
    }
    return writer.Finish();
}

int RunProxy(const Options &o, bool scaled) {
    std::vector<int> indexes(size_t(o.photos));
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> failed{0};
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    const qint64 cpuBefore = bench::CpuMs();
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(&pool, indexes, [&](int i) {
        if (!DecodeAndEncode(PhotoPath(o.dir, i), scaled))
            ++failed;
    });
    const qint64 ms = timer.elapsed();
    if (failed)
        return 4;
    return bench::WritePhaseResult(o, ms, bench::CpuMs() - cpuBefore) ? 0 : 3;
}

int RunBombs(const Options &o);

// Runs one export and writes its time to the phase's result; 4 when it did not make exactly one
// file from every photo.
int TimedExport(const Options &o, exporting::ExportRunner &runner, const exporting::ExportRequest &request) {
    const qint64 cpuBefore = bench::CpuMs();
    QElapsedTimer timer;
    timer.start();
    const exporting::ExportOutcome outcome = runner.Run(request);
    const qint64 ms = timer.elapsed();
    if (outcome.createdFiles.size() != 1 || !outcome.failedPhotos.isEmpty())
        return 4;
    return bench::WritePhaseResult(o, ms, bench::CpuMs() - cpuBefore) ? 0 : 3;
}

// ---- The HTML album ----

// The request the export dialog makes in its HTML mode with its default settings.
exporting::ExportRequest HtmlAlbumRequest(const Options &o, const QString &outFolder) {
    exporting::ExportRequest r = AlbumRequest(o, outFolder, true);
    r.Mode = exporting::ModeHtmlAlbum;
    r.HtmlAlbumName = r.AlbumName;
    r.HtmlFolder = outFolder;
    r.HtmlFileName = QStringLiteral("album");
    return r;
}

QString HtmlPhotoPath(const Options &o, const char *phase, int i) {
    return o.dir + "/" + phase + "/album_files/" + QFileInfo(PhotoPath(o.dir, i)).fileName();
}

int RunHtmlPhase(const Options &o) {
    const QString work = o.dir + "/" + o.phase + "/";
    G().SettingsFolder = work;
    QDir().mkpath(work);
    platform::ScopedScriptedUi ui;
    composer::AlbumPageComposer composer;
    exporting::ExportProgress progress;
    exporting::ExportRunner runner(composer, progress);
    html::HtmlAlbumWriter writer;
    writer.RenderAhead = o.phase != "html-no-ahead";
    runner.HtmlWriter = writer.AsExportHook();
    const exporting::ExportRequest request = HtmlAlbumRequest(o, work);
    return TimedExport(o, runner, request);
}

// Every photo file of the HTML album holds the bytes the whole-bitmap renderer makes for it.
bool HtmlPhotosAsWholeBitmaps(const Options &o, const char *phase) {
    const exporting::ExportRequest r = HtmlAlbumRequest(o, QString());
    photos::PhotoCaption caption;
    caption.titleAlignment = r.Style.titlePosition;
    caption.titleOnTop = r.Html.titleAbove;
    caption.bandColor = r.Style.title.background;
    caption.font = r.Style.title;
    caption.stamp = r.Html.addAuthorInfo ? r.Style.author : QString();
    std::vector<int> indexes(size_t(o.photos));
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> differing{0};
    QtConcurrent::blockingMap(indexes, [&](int i) {
        const photos::EncodedPicture whole =
            photos::EncodeCaptionedPicture(PhotoPath(o.dir, i), kMaxWidth, kMaxHeight, r.Html.frame, caption,
                                           photos::RenderPath::WholeBitmap);
        QFile f(HtmlPhotoPath(o, phase, i));
        if (whole.jpeg.isEmpty() || !f.open(QIODevice::ReadOnly) || f.readAll() != whole.jpeg)
            ++differing;
    });
    return differing == 0;
}

// ---- The PDF album ----

// Runs one variant and writes "<milliseconds> <peak kB>" to <dir>/<phase>.result.
int RunPhase(const Options &o) {
    if (o.phase.startsWith("proxy-"))
        return RunProxy(o, o.phase == "proxy-scaled");
    if (o.phase.startsWith("html"))
        return RunHtmlPhase(o);
    if (o.phase == "bombs")
        return RunBombs(o);
    const QString work = o.dir + "/" + o.phase + "/";
    G().SettingsFolder = work;
    QDir().mkpath(work);
    QFile::remove(work + "album.pdf");
    platform::ScopedScriptedUi ui; // answers "no" to the question whether to open the album
    const platform::PinnedClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    const bool scaled = !o.phase.endsWith("unscaled");
    composer::AlbumPageComposer composer;
    exporting::ExportProgress progress;
    exporting::ExportRunner runner(composer, progress);
    runner.RenderAhead = o.phase != "scaled-no-ahead";
    const exporting::ExportRequest request = AlbumRequest(o, work, scaled);
    return TimedExport(o, runner, request);
}

QByteArray FileDigest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

void Print(const char *name, const Measured &m, const QString &pdf = {}) {
    std::printf("%-36s wall %7.2f s   processor %7.2f s   peak memory %7.1f MB", name, m.ms / 1000.0,
                m.cpuMs / 1000.0, m.peakKb / 1024.0);
    if (!pdf.isEmpty())
        std::printf("   file %7.1f MB", QFileInfo(pdf).size() / (1024.0 * 1024.0));
    std::printf("\n");
    std::fflush(stdout);
}

// Wall time is what counts; processor time shows the same on a machine busy with other work.
void PrintRatio(const char *name, const Measured &ours, const Measured &limit) {
    const auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / b : 0.0; };
    std::printf("%-36s %.2f x the limit proxy (processor time: %.2f x)\n", name, ratio(ours.ms, limit.ms),
                ratio(ours.cpuMs, limit.cpuMs));
    std::fflush(stdout);
}

// ---- progressive photos ----

struct ProgressiveOptions {
    int photos = -1; // -1: the album's own photos
    int huge = 8;
    int hugeWidth = 12000;
    int hugeHeight = 9000;
};

ProgressiveOptions ParseProgressiveOptions(int argc, char **argv) {
    ProgressiveOptions p;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray key = argv[i];
        const int value = QByteArray(argv[i + 1]).toInt();
        if (key == "--progressive")
            p.photos = value;
        else if (key == "--huge")
            p.huge = value;
        else if (key == "--huge-width")
            p.hugeWidth = value;
        else if (key == "--huge-height")
            p.hugeHeight = value;
    }
    return p;
}

void PrintAgainstBaseline(const char *name, const Measured &ours, const Measured &baseline) {
    const auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / b : 0.0; };
    std::printf("%-36s %.2f x the baseline album (processor time: %.2f x)\n", name,
                ratio(ours.ms, baseline.ms), ratio(ours.cpuMs, baseline.cpuMs));
    std::fflush(stdout);
}

// One album of progressive photos, scaled and unscaled, against the same album in baseline photos.
bool RunProgressiveAlbum(const char *title, const Options &progressive, const Measured &baseScaled,
                         const Measured &baseUnscaled) {
    std::printf("\n%s\n", title);
    // The limit proxy on these photos decodes them on all cores whatever the memory: the floor
    // that libjpeg's progressive decoding sets.
    const Measured scaled = bench::RunChild(progressive, "scaled");
    Print("progressive, scaled to 900 x 600", scaled, progressive.dir + "/scaled/album.pdf");
    PrintAgainstBaseline("progressive, scaled", scaled, baseScaled);
    const Measured proxyScaled = bench::RunChild(progressive, "proxy-scaled");
    Print("limit proxy, progressive, scaled", proxyScaled);
    PrintRatio("progressive scaled export", scaled, proxyScaled);
    const Measured unscaled = bench::RunChild(progressive, "unscaled");
    Print("progressive, unscaled", unscaled, progressive.dir + "/unscaled/album.pdf");
    PrintAgainstBaseline("progressive, unscaled", unscaled, baseUnscaled);
    const Measured proxyUnscaled = bench::RunChild(progressive, "proxy-unscaled");
    Print("limit proxy, progressive, unscaled", proxyUnscaled);
    PrintRatio("progressive unscaled export", unscaled, proxyUnscaled);
    return scaled.ms >= 0 && unscaled.ms >= 0 && proxyScaled.ms >= 0 && proxyUnscaled.ms >= 0;
}

// The progressive part: the album's photos made progressive (or an album of its own), then a few
// huge progressive photos.
bool RunProgressive(const Options &o, const ProgressiveOptions &p, const Measured &baseScaled,
                    const Measured &baseUnscaled) {
    bool ok = true;
    if (p.photos != 0) {
        Options base = o;
        Measured scaled = baseScaled, unscaled = baseUnscaled;
        if (p.photos > 0 && p.photos != o.photos) {
            base.photos = p.photos;
            base.dir = o.dir + "/progressive-base";
            std::printf("\n");
            bench::GeneratePhotos(base);
            scaled = bench::RunChild(base, "scaled");
            Print("baseline album, scaled", scaled, base.dir + "/scaled/album.pdf");
            unscaled = bench::RunChild(base, "unscaled");
            Print("baseline album, unscaled", unscaled, base.dir + "/unscaled/album.pdf");
        }
        Options progressive = base;
        progressive.dir = o.dir + "/progressive";
        ok = bench::MakeProgressivePhotos(base, progressive) &&
             RunProgressiveAlbum(qPrintable(QString("%1 progressive photos of %2 x %3")
                                                .arg(progressive.photos)
                                                .arg(o.width)
                                                .arg(o.height)),
                                 progressive, scaled, unscaled);
        // The same coefficients give the same pictures: the files must not differ.
        const bool same =
            FileDigest(base.dir + "/scaled/album.pdf") == FileDigest(progressive.dir + "/scaled/album.pdf");
        std::printf("%-36s %s\n", "same file as from baseline photos", same ? "yes" : "NO");
        ok = ok && same;
    }
    if (p.huge > 0) {
        Options huge = o;
        huge.photos = p.huge;
        huge.width = p.hugeWidth;
        huge.height = p.hugeHeight;
        huge.dir = o.dir + "/huge-base";
        std::printf("\n");
        bench::GeneratePhotos(huge);
        Options progressive = huge;
        progressive.dir = o.dir + "/huge";
        ok = bench::MakeProgressivePhotos(huge, progressive) && ok;
        for (int i = 0; i < huge.photos; ++i)
            QFile::remove(PhotoPath(huge.dir, i));
        std::printf("\n%d progressive photos of %d x %d\n", huge.photos, huge.width, huge.height);
        const photos::RenderRequest one{PhotoPath(progressive.dir, 0), kMaxWidth, kMaxHeight, true, {}};
        std::printf("%-36s %7.1f MB (render-ahead budget %.1f MB + one photo's render %.1f MB)\n",
                    "memory allowed", (photos::kRenderAheadBudget + one.Memory()) / (1024.0 * 1024.0),
                    photos::kRenderAheadBudget / (1024.0 * 1024.0), one.Memory() / (1024.0 * 1024.0));
        const Measured scaled = bench::RunChild(progressive, "scaled");
        Print("huge progressive, scaled", scaled, progressive.dir + "/scaled/album.pdf");
        ok = ok && scaled.ms >= 0;
    }
    return ok;
}

// ---- decompression bombs ----

// A 16 x 16 JPEG whose frame header claims 65000 x 65000 pixels.
QByteArray BombJpeg(bool progressive) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(90, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    const qsizetype sof = bytes.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    if (sof < 0)
        return {};
    for (int i = 0; i < 4; ++i)
        bytes[sof + 5 + i] = char(i % 2 ? 0xE8 : 0xFD); // 0xFDE8 = 65000
    return bytes;
}

// Every place that decodes a photo, given the two bombs: each must refuse them as unreadable at
// once. Prints each place's time; the parent prints the peak memory of them all.
int RunBombs(const Options &o) {
    const QString work = o.dir + "/bombs/";
    QDir().mkpath(work + "temp/");
    G().SettingsFolder = work;
    G().TempFolder = work + "temp/";
    const QStringList bombs = {work + "bomb-baseline.jpg", work + "bomb-progressive.jpg"};
    for (int i = 0; i < 2; ++i) {
        QFile f(bombs.at(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(BombJpeg(i == 1)) <= 0)
            return 3;
    }
    // A small good photo, so that each album is written and its time is the bombs'.
    const QString good = work + "good.jpg";
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(QColor(200, 160, 90));
    if (!small.save(good, "jpeg", 90))
        return 3;
    platform::ScopedScriptedUi ui;
    const platform::PinnedClock clock(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));

    const auto album = [&](int mode, bool scaled) {
        Options one = o;
        one.photos = 0;
        exporting::ExportRequest r = AlbumRequest(one, work, scaled);
        r.Mode = mode;
        r.PhotoFiles = {bombs.at(0), bombs.at(1), good};
        r.PhotoTitles = {"a", "b", "c"};
        r.PhotoDescriptions = {"", "", ""};
        r.TitlePagePhotos = r.PhotoFiles;
        r.FileName = r.HtmlFileName = scaled ? "scaled" : "unscaled";
        r.HtmlFolder = work;
        composer::AlbumPageComposer composer;
        exporting::ExportProgress progress;
        exporting::ExportRunner runner(composer, progress);
        runner.HtmlWriter = html::HtmlAlbumWriter().AsExportHook();
        const exporting::ExportOutcome outcome = runner.Run(r);
        return outcome.createdFiles.size() == 1 && outcome.failedPhotos == bombs;
    };
    const auto each = [&](const std::function<bool(const QString &)> &refuses) {
        return std::all_of(bombs.begin(), bombs.end(), refuses);
    };
    struct Place {
        const char *name;
        std::function<bool()> refused;
    };
    const Place places[] = {
        {"PDF album with title page, scaled", [&] { return album(exporting::ModePdfAlbum, true); }},
        {"PDF album with title page, unscaled", [&] { return album(exporting::ModePdfAlbum, false); }},
        {"HTML album", [&] { return album(exporting::ModeHtmlAlbum, true); }},
        {"thumbnail",
         [&] {
             return each([&](const QString &b) {
                 return MakeThumbnail(b, work + "thumb.bmp", work, 250, 250).isEmpty();
             });
         }},
        {"preview",
         [&] {
             return each([&](const QString &b) {
                 QImage canvas(400, 300, QImage::Format_RGB32);
                 QPainter painter(&canvas);
                 PhotoBoxResult result;
                 DrawPhotoInRect(painter, canvas.rect(), b, b, PhotoBoxStyle{}, PlaceholderUnreadable,
                                 &result);
                 return result.imageSize.isEmpty();
             });
         }},
        {"rotation",
         [&] {
             return each([&](const QString &b) {
                 return RotateFlipPhotoWithBackup(b, 1) == PhotoRotationResult::NotModified;
             });
         }},
    };
    bool allRefused = true;
    const qint64 cpuBefore = bench::CpuMs();
    QElapsedTimer total;
    total.start();
    for (const Place &place : places) {
        QElapsedTimer timer;
        timer.start();
        const bool refused = place.refused();
        std::printf("bomb in %-27s %s in %.3f s\n", place.name, refused ? "refused" : "NOT REFUSED",
                    timer.elapsed() / 1000.0);
        std::fflush(stdout);
        allRefused = allRefused && refused;
    }
    if (!allRefused)
        return 4;
    return bench::WritePhaseResult(o, total.elapsed(), bench::CpuMs() - cpuBefore) ? 0 : 3;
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
    const Measured proxyScaled = bench::RunChild(o, "proxy-scaled");
    Print("limit proxy, scaled", proxyScaled);
    PrintRatio("scaled export", scaled, proxyScaled);
    const Measured plain = bench::RunChild(o, "scaled-no-ahead");
    Print("scaled, without rendering ahead", plain, o.dir + "/scaled-no-ahead/album.pdf");
    const bool same =
        FileDigest(o.dir + "/scaled/album.pdf") == FileDigest(o.dir + "/scaled-no-ahead/album.pdf");
    std::printf("%-36s %s\n\n", "byte-identical files", same ? "yes" : "NO");
    std::fflush(stdout);

    const Measured html = bench::RunChild(o, "html");
    Print("HTML album, 900 x 600", html);
    PrintRatio("HTML album", html, proxyScaled);
    const Measured htmlPlain = bench::RunChild(o, "html-no-ahead");
    Print("HTML album, without rendering ahead", htmlPlain);
    const bool htmlSame = html.ms >= 0 && HtmlPhotosAsWholeBitmaps(o, "html");
    std::printf("%-36s %s\n\n", "HTML photos as whole bitmaps", htmlSame ? "yes" : "NO");
    std::fflush(stdout);

    const Measured unscaled = bench::RunChild(o, "unscaled");
    Print("unscaled", unscaled, o.dir + "/unscaled/album.pdf");
    const Measured proxyUnscaled = bench::RunChild(o, "proxy-unscaled");
    Print("limit proxy, unscaled", proxyUnscaled);
    PrintRatio("unscaled export", unscaled, proxyUnscaled);

    bool manyOk = true;
    if (o.many > 0) {
        Options many = o;
        many.photos = o.many;
        many.width = o.manyWidth;
        many.height = o.manyHeight;
        many.dir = o.dir + "/many";
        std::printf("\n");
        bench::GeneratePhotos(many);
        const Measured manyScaled = bench::RunChild(many, "scaled");
        Print("many photos, scaled", manyScaled, many.dir + "/scaled/album.pdf");
        const Measured manyUnscaled = bench::RunChild(many, "unscaled");
        Print("many photos, unscaled", manyUnscaled, many.dir + "/unscaled/album.pdf");
        manyOk = manyScaled.ms >= 0 && manyUnscaled.ms >= 0;
    }
    std::printf("\nDecompression bombs: 16 x 16 JPEGs claiming 65000 x 65000, baseline and progressive, in\n"
                "albums of them and one good photo, and in the photo list's places\n");
    std::fflush(stdout);
    const Measured bombs = bench::RunChild(o, "bombs");
    Print("all places, refusing the bombs", bombs);

    const bool progressiveOk = RunProgressive(o, ParseProgressiveOptions(argc, argv), scaled, unscaled);
    const bool ok = scaled.ms >= 0 && unscaled.ms >= 0 && plain.ms >= 0 && proxyScaled.ms >= 0 &&
                    proxyUnscaled.ms >= 0 && manyOk && same && htmlPlain.ms >= 0 && htmlSame && progressiveOk &&
                    bombs.ms >= 0;
    return ok ? 0 : 1;
}
