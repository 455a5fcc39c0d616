// Writes the sample album of the Help menu ("vellumo.pdf" beside the program) from the photos in
// resources/sample/ with the program's own export code and its default settings. The clock is
// pinned, so every build writes the same file.
//
//   make_sample_album <photo folder> <output file>
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

// Exits with 2 on a usage error, with 1 on any failure (scratch folder, export, copy or a
// platform::Exception), and with 0 only when the album file is at the target.
int main(int argc, char **argv) {
    // Set before QGuiApplication is constructed, because the application reads the platform choice
    // then; this lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_sample_album <photo folder> <output file>\n");
        return 2;
    }
    const QString photos = QString::fromLocal8Bit(argv[1]);
    const QFileInfo target(QString::fromLocal8Bit(argv[2]));
    // QTemporaryDir deletes its folder when `work` goes out of scope at the end of main, so only
    // the copy at the target outlives the run.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // Whatever the run puts under the settings folder lands in the scratch folder and is removed
    // with it.
    G().SettingsFolder = work.path() + "/"; // the scratch photo
    const QString folder = work.path() + "/album/";
    QDir().mkpath(folder);

    platform::ScopedScriptedUi ui; // no questions, no viewer
    const platform::PinnedClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));

    struct Photo {
        const char *file;
        const char *title;
        const char *description;
    };
    const Photo album[] = {
        {"jezioro.jpg", "Jezioro o świcie",
         "Cisza nad wodą, zanim wstanie wiatr. Słońce wschodzi zza wzgórz."},
        {"gory.jpg", "Góry w chmurach", "Trzy pasma gór, jedno za drugim, i chmury, które nie chcą odejść."},
        {"laka.jpg", "Łąka w czerwcu", "Maki, jaskry i stokrotki: pełnia lata na łące za domem."},
        {"zachod.jpg", "Zachód słońca nad morzem", "Latarnia na brzegu i ostatnie światło dnia na fali."},
    };
    exporting::ExportRequest request;
    // Each photo appends to three parallel lists in the same order, so index i of PhotoFiles,
    // PhotoTitles and PhotoDescriptions describes one photo.
    for (const Photo &p : album) {
        request.PhotoFiles << QDir(photos).filePath(QString::fromLatin1(p.file));
        request.PhotoTitles << QString::fromUtf8(p.title);
        request.PhotoDescriptions << QString::fromUtf8(p.description);
    }
    // Entries 0, 1 and 3 (jezioro, gory, zachod) go on the title page and laka does not; this
    // indexing needs at least four entries in `album`.
    request.TitlePagePhotos = {request.PhotoFiles[0], request.PhotoFiles[1], request.PhotoFiles[3]};
    request.AlbumName = QString::fromUtf8("Przykładowy album");
    request.AlbumDescription =
        QString::fromUtf8("Ten album utworzył program Vellumo z czterech zdjęć. Każde zdjęcie ma swoją "
                          "stronę z tytułem i opisem; "
                          "strona tytułowa zbiera nazwę albumu, jego opis i wybrane zdjęcia.");
    request.Folder = folder;
    request.FileName = QStringLiteral("vellumo");
    request.Style.author = QString::fromUtf8("Autor zdjęć: Vellumo");

    try {
        composer::AlbumPageComposer composer;
        exporting::ExportProgress progress;
        exporting::ExportRunner runner(composer, progress);
        const exporting::ExportOutcome outcome = runner.Run(request);
        // A partial result, such as a skipped photo or more than one file, counts as a failure
        // rather than a smaller album.
        if (outcome.createdFiles.size() != 1 || !outcome.failedPhotos.isEmpty()) {
            std::fprintf(stderr, "make_sample_album: the album could not be made from %s\n",
                         qPrintable(photos));
            return 1;
        }
        // QFile::copy does not overwrite an existing file, so any older target is removed first.
        QFile::remove(target.filePath());
        if (!QFile::copy(outcome.createdFiles[0], target.filePath())) {
            std::fprintf(stderr, "make_sample_album: cannot write %s\n", qPrintable(target.filePath()));
            return 1;
        }
    } catch (const platform::Exception &e) {
        std::fprintf(stderr, "make_sample_album: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
