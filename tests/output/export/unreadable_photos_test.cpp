// Photos that lost pixel data (cut short, an end marker in the scan) through every road of the
// album output: the PDF album with its title page, one PDF per photo and the HTML album leave
// them out and name them alike. An album of which no photo could be read is not written at all.
#include "output/composer/PageComposer.h"
#include "output/export/ExportRunner.h"
#include "output/html/HtmlAlbumWriter.h"
#include "platform/Ui.h"

#include "DamagedJpegs.h"
#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using exporting::ExportOutcome;
using exporting::ExportRequest;

const QString kLeftOut = QStringLiteral("Tych zdjęć nie udało się wczytać, więc nie ma ich w albumie:");
const QString kNoneRead =
    QStringLiteral("Nie udało się wczytać żadnego zdjęcia, więc album nie został utworzony:");
const QString kMade = QStringLiteral("Album został utworzony. Czy chcesz go uruchomić?");

enum class Road { PdfAlbum, PdfPerPhoto, Html };

const char *RoadName(Road road) {
    switch (road) {
    case Road::PdfAlbum:
        return "PDF album";
    case Road::PdfPerPhoto:
        return "one PDF per photo";
    case Road::Html:
        return "HTML album";
    }
    return "";
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class UnreadablePhotosTest : public outputtest::OutputFixture {
protected:
    // The photos as an album with a title page showing all of them, for the road.
    ExportRequest album(const QStringList &photos, Road road) const {
        ExportRequest r;
        r.Mode = road == Road::Html ? exporting::ModeHtmlAlbum : exporting::ModePdfAlbum;
        r.SinglePage = road == Road::PdfPerPhoto;
        r.PhotoFiles = photos;
        for (int i = 0; i < photos.size(); ++i) {
            r.PhotoTitles << QStringLiteral("Zdjęcie %1").arg(i + 1);
            r.PhotoDescriptions << QString();
        }
        r.TitlePagePhotos = photos;
        r.Pdf.showStartPage = true;
        r.AlbumName = r.HtmlAlbumName = QStringLiteral("Wycieczka");
        r.Folder = G().PathAlbumyPDF;
        r.FileName = QStringLiteral("wycieczka");
        r.HtmlFolder = dir + "html/";
        r.HtmlFileName = QStringLiteral("wycieczka");
        return r;
    }

    ExportOutcome run(const ExportRequest &r) {
        composer::AlbumPageComposer composer;
        exporttest::RecordingProgress progress;
        exporting::ExportRunner runner(composer, progress);
        html::HtmlAlbumWriter writer;
        writer.LightboxArchive = QStringLiteral(VELLUMO_SOURCE_DIR "/resources/fancybox.zip");
        runner.HtmlWriter = writer.AsExportHook();
        return runner.Run(r);
    }

    QString pdfAlbum() const { return G().PathAlbumyPDF + "wycieczka.pdf"; }
    QString perPhoto(int n) const { return G().PathAlbumyPDF + QStringLiteral("wycieczka_%1.pdf").arg(n); }
    QString htmlPage() const { return dir + "html/wycieczka.html"; }
    QString htmlFolder() const { return dir + "html/wycieczka_files/"; }
};

// One kind of photo at a time, so each part of the table keeps well within a test's time.
class UnreadableKindTest : public UnreadablePhotosTest,
                           public ::testing::WithParamInterface<testsupport::JpegKind> {};

} // namespace

TEST_P(UnreadableKindTest, PhotosMissingPixelDataAreLeftOutAndNamedOnEveryRoad) {
    const QString good = outputtest::FlatJpeg(dir + "dobre.jpg", 160, 120, QColor(40, 160, 60));
    const QString damaged = dir + "uszkodzone.jpg";
    {
        const testsupport::JpegKind kind = GetParam();
        const QByteArray whole = testsupport::EncodeKindOfJpeg(kind, 200, 144);
        for (const testsupport::JpegDamage &damage : testsupport::JpegDamages()) {
            WriteAll(damaged, damage.apply(whole));
            for (const Road road : {Road::PdfAlbum, Road::PdfPerPhoto, Road::Html}) {
                SCOPED_TRACE(std::string(testsupport::JpegKindName(kind)) + ", " + damage.name + ", " +
                             RoadName(road));
                QDir(G().PathAlbumyPDF).removeRecursively();
                QDir().mkpath(G().PathAlbumyPDF);
                QDir(dir + "html/").removeRecursively();
                platform::ScopedScriptedUi ui;
                ui->AnswerQuestion(platform::Answer::No); // do not open the album
                const ExportOutcome outcome = run(album({damaged, good}, road));

                const int placed = damage.pixelsLost ? 1 : 2;
                EXPECT_EQ(outcome.photosPlaced, placed);
                EXPECT_EQ(outcome.failedPhotos, damage.pixelsLost ? QStringList{damaged} : QStringList{});
                EXPECT_EQ(ui->Messages(),
                          damage.pixelsLost ? QStringList{kLeftOut + "\n" + damaged} : QStringList{});
                // One PDF per photo asks nothing at its end.
                EXPECT_EQ(ui->Questions(), road == Road::PdfPerPhoto ? QStringList{} : QStringList{kMade});
                switch (road) {
                case Road::PdfAlbum:
                    ASSERT_EQ(outcome.createdFiles, QStringList{pdfAlbum()});
                    ASSERT_TRUE(testsupport::QpdfClean(pdfAlbum()));
                    // The title page, then one page per photo; each photo on both.
                    EXPECT_EQ(outputtest::PageSizes(pdfAlbum()).size(), size_t(1 + placed));
                    EXPECT_EQ(outputtest::ImageList(pdfAlbum()).size(), size_t(2 * placed));
                    break;
                case Road::PdfPerPhoto:
                    // Files keep the photo's place in the album.
                    ASSERT_EQ(outcome.createdFiles.size(), placed);
                    EXPECT_EQ(outcome.createdFiles.last(), perPhoto(2));
                    EXPECT_EQ(QFile::exists(perPhoto(1)), !damage.pixelsLost);
                    for (const QString &pdf : outcome.createdFiles)
                        EXPECT_TRUE(testsupport::QpdfClean(pdf));
                    break;
                case Road::Html:
                    ASSERT_EQ(outcome.createdFiles, QStringList{htmlPage()});
                    EXPECT_EQ(QFile::exists(htmlFolder() + "uszkodzone.jpg"), !damage.pixelsLost);
                    EXPECT_TRUE(QFile::exists(htmlFolder() + "dobre.jpg"));
                    EXPECT_EQ(QString::fromUtf8(ReadAll(htmlPage())).count("<img "), placed);
                    break;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableKindTest,
                         ::testing::Values(testsupport::JpegKind::Baseline,
                                           testsupport::JpegKind::Progressive, testsupport::JpegKind::Cmyk,
                                           testsupport::JpegKind::Arithmetic),
                         [](const auto &info) { return std::string(testsupport::JpegKindName(info.param)); });

TEST_F(UnreadablePhotosTest, AnAlbumOfOnlyUnreadablePhotosWritesNothingAndKeepsTheEarlierAlbum) {
    const QByteArray whole = testsupport::EncodeKindOfJpeg(testsupport::JpegKind::Baseline, 200, 144);
    const QString cut = dir + "ucięte.jpg";
    WriteAll(cut, whole.left(whole.size() / 2));
    const QString notAPhoto = dir + "notatki.jpg";
    WriteAll(notAPhoto, "to nie jest zdjęcie");
    const QStringList photos{cut, dir + "brak.jpg", notAPhoto};

    for (const Road road : {Road::PdfAlbum, Road::PdfPerPhoto, Road::Html}) {
        SCOPED_TRACE(RoadName(road));
        QDir(G().PathAlbumyPDF).removeRecursively();
        QDir().mkpath(G().PathAlbumyPDF);
        QDir(dir + "html/").removeRecursively();
        // An earlier album under the same names, which the user agrees to replace.
        const QStringList earlier = road == Road::PdfAlbum ? QStringList{pdfAlbum()}
                                    : road == Road::PdfPerPhoto
                                        ? QStringList{perPhoto(1), perPhoto(2), perPhoto(3)}
                                        : QStringList{htmlPage(), htmlFolder() + "stare.jpg"};
        QDir().mkpath(htmlFolder());
        for (const QString &file : earlier)
            WriteAll(file, "earlier album: " + file.toUtf8());
        platform::ScopedScriptedUi ui;
        for (int i = 0; i < 3; ++i)
            ui->AnswerQuestion(platform::Answer::Yes);

        const ExportOutcome outcome = run(album(photos, road));
        EXPECT_TRUE(outcome.createdFiles.isEmpty());
        EXPECT_EQ(outcome.photosPlaced, 0);
        EXPECT_EQ(outcome.failedPhotos, photos);
        EXPECT_EQ(ui->Messages(), QStringList{kNoneRead + "\n" + photos.join("\n")});
        for (const QString &question : ui->Questions())
            EXPECT_FALSE(question.contains("utworzony")) << question.toStdString();
        for (const QString &file : earlier)
            EXPECT_EQ(ReadAll(file), "earlier album: " + file.toUtf8()) << file.toStdString();
        // Nothing beside them: no new page, no photo file, no lightbox.
        EXPECT_EQ(QDir(G().PathAlbumyPDF).entryList(QDir::Files).size(),
                  road == Road::Html ? 0 : earlier.size());
        EXPECT_EQ(QDir(htmlFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                  road == Road::Html ? QStringList{"stare.jpg"} : QStringList{});
    }
}
