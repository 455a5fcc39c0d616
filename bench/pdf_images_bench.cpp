// Adds one 12-megapixel JPEG 200 times to a document (one photo per page, as the album does) and
// reports the wall time, the file size and the peak memory, unprotected and with each key type.
// Each run is a child process, so that its peak memory is its own.
#include "pdf/document/PdfDoc.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each page is the photo's size divided by 5, so 800 x 600 points, and the image fills it.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kCopies = 200;

// A photo-like 4000 x 3000 JPEG written row by row (never a whole bitmap in memory).
bool WritePhoto(const QString &path) {
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that field must be set before this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(kWidth * 3);
    // A fixed seed makes every run write the same photo, so the runs can be compared with each
    // other.
    std::uint32_t seed = 1;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27); // 0..31: texture that JPEG cannot flatten
            // The sum can pass 255 and the mask wraps it: at x = 3999 the ramp gives 254, and
            // noise 31 makes 285, which is written as 29.
            row[std::size_t(x) * 3] = static_cast<unsigned char>((x * 255 / kWidth + noise) & 255);
            row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>((y * 255 / kHeight + noise) & 255);
            // The halved XOR term is at most 127, so with noise up to 31 the blue value stays
            // within 0..158 and needs no mask.
            row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(((x ^ y) & 255) / 2 + noise);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

void RunDocument(const QString &photo, const QString &output, int protection) {
    pdf::TPdfDocument doc;
    doc.FileName = output;
    doc.SetAutoLaunch(false);
    if (protection > 0) {
        doc.ActivateProtection = true;
        // Values 1, 2 and 3 give the key types named at the same index of names in main; 0 leaves
        // the document unprotected.
        doc.SetCryptKeyType(protection == 1 ? pdf::k40 : protection == 2 ? pdf::k128 : pdf::aes128);
        doc.OwnerPassword = "owner";
        doc.UserPassword = "user";
        doc.ProtectOptions = {pdf::prPrint, pdf::prExtractContent};
    }
    doc.BeginDoc();
    for (int i = 0; i < kCopies; ++i) {
        // BeginDoc already opens the first page, so a page is added only from the second copy on.
        if (i > 0)
            doc.AddPage();
        pdf::TPdfPage *page = doc.CurrentPage();
        page->SetPageSize(pdf::psUserDefined);
        page->SetOrientation(pdf::vpoPortrait);
        page->SetPageWidth(kWidth / 5.0f);
        page->SetPageHeight(kHeight / 5.0f);
        // The same file is added again for every page, so the run measures 200 separate image
        // additions.
        const int index = doc.AddImageFromFile(photo, pdf::icJpeg, false, -1);
        page->ShowImage(index, 0, 0, kWidth / 5.0L, kHeight / 5.0L, 0);
    }
    doc.EndDoc();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString dir = QDir::tempPath() + "/vellumo-images-bench/";
    QDir().mkpath(dir);
    const QString photo = dir + "photo-12mp.jpg";
    if (!WritePhoto(photo)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(photo));
        return 1;
    }
    std::printf("photo: %d x %d, %lld bytes; %d copies per document\n", kWidth, kHeight,
                QFileInfo(photo).size(), kCopies);
    const char *names[] = {"unprotected", "RC4 40-bit", "RC4 128-bit", "AES-128"};
    for (int protection = 0; protection < 4; ++protection) {
        // Flushing before fork keeps buffered output from being written once by the parent and
        // again by the child.
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const QString output = dir + "album.pdf";
            QElapsedTimer timer;
            timer.start();
            try {
                RunDocument(photo, output, protection);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s: %s\n", names[protection], e.what());
                // _exit ends the child without running the parent's destructors or atexit
                // handlers.
                _exit(1);
            }
            const double seconds = timer.elapsed() / 1000.0;
            rusage usage{};
            // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; measured in
            // the child, it covers only this key type's run.
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%-12s wall %7.2f s   file %8.1f MB   peak memory %6.1f MB\n", names[protection],
                        seconds, QFileInfo(output).size() / 1048576.0, usage.ru_maxrss / 1024.0);
            // _exit does not flush stdio, so the line is flushed here first.
            std::fflush(stdout);
            QFile::remove(output);
            _exit(0);
        }
        int status = 0;
        // The parent waits for each child in turn, so runs never overlap and their timings stay
        // apart.
        waitpid(child, &status, 0);
    }
    QFile::remove(photo);
    // rmdir removes the folder only when it is empty, which it is once the photo has been deleted.
    QDir().rmdir(dir);
    return 0;
}
