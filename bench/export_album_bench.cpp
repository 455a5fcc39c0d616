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
//   export_album_bench [--photos N] [--width W] [--height H] [--many N] [--keep]
//   (defaults: 24 photos of 4000 x 3000, 1000 small photos of 640 x 480)
#include "bench/BenchSupport.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "output/html/HtmlAlbumWriter.h"
#include "photos/JpegRows.h"
#include "photos/PhotoGeometry.h"
#include "photos/RenderAhead.h"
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
#include <QtConcurrent>

#include <atomic>
#include <cstdio>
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

    const qint64 cpuBefore = bench::CpuMs();
    QElapsedTimer timer;
    timer.start();
    const exporting::ExportOutcome outcome = runner.Run(request);
    const qint64 ms = timer.elapsed();
    if (outcome.createdFiles.size() != 1 || !outcome.failedPhotos.isEmpty())
        return 4;
    return bench::WritePhaseResult(o, ms, bench::CpuMs() - cpuBefore) ? 0 : 3;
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

    const qint64 cpuBefore = bench::CpuMs();
    QElapsedTimer timer;
    timer.start();
    const exporting::ExportOutcome outcome = runner.Run(request);
    const qint64 ms = timer.elapsed();
    if (outcome.createdFiles.size() != 1 || !outcome.failedPhotos.isEmpty())
        return 4;
    return bench::WritePhaseResult(o, ms, bench::CpuMs() - cpuBefore) ? 0 : 3;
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
    const bool ok = scaled.ms >= 0 && unscaled.ms >= 0 && plain.ms >= 0 && proxyScaled.ms >= 0 &&
                    proxyUnscaled.ms >= 0 && manyOk && same && htmlPlain.ms >= 0 && htmlSame;
    return ok ? 0 : 1;
}
