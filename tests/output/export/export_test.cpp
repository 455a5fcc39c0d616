// The PDF album run: the three-photo album read back with the poppler tools and qpdf, its
// protected variants, one document per photo, the checks that refuse a request, questions before
// replacing files, photos that cannot be read, abort, and rendering ahead.
#include "output/composer/PageComposer.h"
#include "output/export/ExportChecks.h"
#include "output/export/ExportRunner.h"
#include "platform/Clock.h"
#include "platform/ProductInfo.h"
#include "platform/Ui.h"

#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using exporttest::RecordingProgress;
using exporttest::ThreePhotoAlbum;
using outputtest::FromTColor;

namespace {

class ExportTest : public outputtest::OutputFixture {
protected:
    exporting::ExportOutcome run(const exporting::ExportRequest &r, bool ahead = true) {
        exporting::ExportRunner runner(composer, progress);
        runner.RenderAhead = ahead;
        return runner.Run(r);
    }
    QStringList albumFiles() const { return QDir(G().PathAlbumyPDF).entryList(QDir::Files, QDir::Name); }
    int lineH(const PhotoTextStyle &s) const {
        return composer::LayoutLineHeight(s.fontName, s.fontSize, s.bold, s.italic);
    }
    static QByteArray read(const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    composer::AlbumPageComposer composer;
    RecordingProgress progress;
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_F(ExportTest, ThreePhotoAlbumWithTitlePage) {
    const auto r = ThreePhotoAlbum(dir);
    ui->AnswerQuestion(platform::Answer::Yes); // open the album
    const auto outcome = run(r);
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    ASSERT_EQ(outcome.createdFiles, QStringList{pdf});
    ASSERT_TRUE(testsupport::QpdfClean(pdf));
    EXPECT_EQ(ui->Questions(), QStringList{"Album został utworzony. Czy chcesz go uruchomić?"});
    EXPECT_EQ(ui->ShellOpened(), QStringList{pdf});
    EXPECT_EQ(progress.maximum, 3);
    EXPECT_EQ(progress.position, 3);
    EXPECT_FALSE(progress.visible);

    // Page sizes: the title page 700 wide; a wide photo with its description below (the text,
    // an empty line and the author: three lines); the tall photo with its description beside,
    // square and then at least 250 wider than the photo.
    const int tb = lineH(r.Style.title) + 20;
    const int descBand = 3 * lineH(r.Style.description) + 20;
    const auto sizes = outputtest::PageSizes(pdf);
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], QSizeF(700, tb + 500));
    EXPECT_EQ(sizes[1], QSizeF(910, tb + 610 + descBand));
    EXPECT_EQ(sizes[2], QSizeF(std::max(tb + 610, 650), tb + 610));
    EXPECT_EQ(sizes[3], QSizeF(610, tb + 410 + descBand));

    // One JPEG per photo, and the two title-page photos (their size plus 10 each way).
    const auto images = outputtest::ImageList(pdf);
    ASSERT_EQ(images.size(), 5u);
    const int expected[5][3] = {{1, 910, 610}, {1, 610, 410}, {2, 900, 600}, {3, 400, 600}, {4, 600, 400}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(images[i].page, expected[i][0]) << i;
        EXPECT_EQ(images[i].width, expected[i][1]) << i;
        EXPECT_EQ(images[i].height, expected[i][2]) << i;
        EXPECT_EQ(images[i].enc, "jpeg") << i;
    }

    const QString text = testsupport::PdfText(pdf);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(text.contains(exporttest::kTitles[i])) << exporttest::kTitles[i].toStdString();
        EXPECT_TRUE(text.contains(exporttest::kDescriptions[i]))
            << exporttest::kDescriptions[i].toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Podróż przez Łódź")));
    EXPECT_TRUE(text.contains(QStringLiteral("Autor zdjęć")));
    EXPECT_EQ(outputtest::PdfInfoField(pdf, "Title"), r.AlbumName);
    // The product name alone, followed by the web address only when the build names one.
    const QString address = platform::ProductWebAddress();
    EXPECT_EQ(outputtest::PdfInfoField(pdf, "Author"), address.isEmpty() ? "Vellumo" : "Vellumo " + address);

    // Colours of page 2: the title band, the separator under it, the photo area around the photo,
    // the description band, and the photo.
    const QImage page = outputtest::RenderPage(pdf, 2);
    ASSERT_EQ(page.size(), QSize(910, tb + 610 + descBand));
    EXPECT_PIXEL(page, 3, 3, FromTColor(r.Style.title.background));
    EXPECT_PIXEL(page, 3, tb, FromTColor(r.Style.separatorColor));
    EXPECT_PIXEL(page, 905, tb, FromTColor(r.Style.separatorColor));
    EXPECT_PIXEL(page, 2, tb + 300, FromTColor(r.Style.description.background));
    EXPECT_PIXEL(page, 3, tb + 610 + descBand - 3, FromTColor(r.Style.description.background));
    EXPECT_PIXEL(page, 455, tb + 305, QColor(200, 40, 40));
}

TEST_F(ExportTest, ProtectedAlbumsOpenWithTheirPasswords) {
    // The edges of printable ASCII (a blank, "~") and punctuation, as users type them.
    const QString owner = QStringLiteral(" Wlasciciel!{}");
    const QString user = QStringLiteral("uzytkownik 1~");
    for (const bool use128 : {false, true}) {
        SCOPED_TRACE(use128 ? "128-bit" : "40-bit");
        auto r = ThreePhotoAlbum(dir);
        r.FileName = use128 ? "chronione128" : "chronione40";
        r.Pdf.showStartPage = false;
        r.Protection = true;
        r.Use128Bit = use128;
        r.OwnerPassword = owner;
        r.UserPassword = user;
        ui->AnswerQuestion(platform::Answer::No);
        const auto outcome = run(r);
        ASSERT_EQ(outcome.createdFiles.size(), 1);
        const QString pdf = outcome.createdFiles[0];

        const auto shown = testsupport::RunTool("qpdf", {"--show-encryption", "--password=" + user, pdf});
        const QString enc = QString::fromUtf8(shown.out);
        EXPECT_TRUE(enc.contains(use128 ? "R = 3" : "R = 2")) << enc.toStdString();
        EXPECT_TRUE(enc.contains("print low resolution: allowed")) << enc.toStdString();
        // The content extraction permission is the accessibility bit, which revision 2 lacks.
        if (use128)
            EXPECT_TRUE(enc.contains("extract for accessibility: allowed")) << enc.toStdString();
        EXPECT_TRUE(enc.contains("modify anything: not allowed")) << enc.toStdString();

        // Each reader opens the album with either password, and with no other.
        const auto holdsTheTitles = [](const QString &text) {
            for (const QString &title : exporttest::kTitles)
                if (!text.contains(title))
                    return false;
            return true;
        };
        for (const QString &password : {owner, user}) {
            SCOPED_TRACE(password.toStdString());
            const QString plain = dir + r.FileName + "-plain.pdf";
            EXPECT_EQ(
                testsupport::RunTool("qpdf", {"--password=" + password, "--decrypt", pdf, plain}).exitCode,
                0);
            ASSERT_TRUE(testsupport::QpdfClean(plain));
            EXPECT_TRUE(holdsTheTitles(testsupport::PdfText(plain)));
            const auto popplerText = testsupport::RunTool(
                "pdftotext", {password == owner ? "-opw" : "-upw", password, "-enc", "UTF-8", pdf, "-"});
            EXPECT_EQ(popplerText.exitCode, 0) << popplerText.err.constData();
            EXPECT_TRUE(holdsTheTitles(QString::fromUtf8(popplerText.out)));
            const auto mupdfText = testsupport::RunTool(
                "mutool", {"draw", "-q", "-p", password, "-F", "txt", "-o", "-", pdf, "1-3"});
            EXPECT_EQ(mupdfText.exitCode, 0) << mupdfText.err.constData();
            EXPECT_TRUE(holdsTheTitles(QString::fromUtf8(mupdfText.out)));
        }
        EXPECT_NE(testsupport::RunTool("qpdf", {"--password=zle", "--decrypt", pdf, dir + "x.pdf"}).exitCode,
                  0);
        EXPECT_NE(testsupport::RunTool("pdftotext", {"-upw", "zle", pdf, "-"}).exitCode, 0);
        EXPECT_NE(
            testsupport::RunTool("mutool", {"draw", "-q", "-p", "zle", "-F", "txt", "-o", "-", pdf, "1"})
                .exitCode,
            0);
    }
}

TEST_F(ExportTest, PasswordsOutsidePrintableAsciiAreRefusedBeforeWriting) {
    const auto message = [](const char *field) {
        return QStringLiteral(
                   "Pole [%1] może zawierać tylko drukowalne znaki ASCII: litery bez polskich znaków, "
                   "cyfry, spację i znaki interpunkcyjne. Czytniki PDF nie otworzyłyby albumu hasłem "
                   "z polskimi literami ani innymi znakami spoza ASCII.")
            .arg(QString::fromUtf8(field));
    };
    struct Case {
        const char *owner, *user;
        bool protection;
        QString message; // empty: accepted
    } cases[] = {
        {"właściciel", "abc", true, message("Hasło właściciela")},
        {"", "ąęść", true, message("Hasło użytkownika")},
        {"ok", "cena 5€", true, message("Hasło użytkownika")},    // in windows-1250, still refused
        {"✓ gotowe", "ok", true, message("Hasło właściciela")},   // outside windows-1250
        {"tab	here", "ok", true, message("Hasło właściciela")}, // control characters
        {"ok", "del", true, message("Hasło użytkownika")},
        {"właściciel", "ąęść", false, ""}, // no protection: the passwords are not used
        {"", "", true, ""},                // empty passwords are valid
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " / " + c.user);
        QDir(G().PathAlbumyPDF).removeRecursively();
        QDir().mkpath(G().PathAlbumyPDF);
        auto r = ThreePhotoAlbum(dir);
        r.PhotoFiles = {r.PhotoFiles[1]};
        r.Pdf.showStartPage = false;
        r.Protection = c.protection;
        r.OwnerPassword = QString::fromUtf8(c.owner);
        r.UserPassword = QString::fromUtf8(c.user);
        ui->ClearHistory();
        progress = RecordingProgress{};
        if (c.message.isEmpty())
            ui->AnswerQuestion(platform::Answer::No); // do not open the album
        const auto outcome = run(r);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(outcome.checksPassed);
            EXPECT_EQ(albumFiles(), QStringList{"wakacje.pdf"});
            continue;
        }
        EXPECT_FALSE(outcome.checksPassed);
        EXPECT_EQ(ui->Messages(), QStringList{c.message});
        EXPECT_TRUE(ui->Questions().isEmpty()) << "asked before refusing";
        EXPECT_TRUE(albumFiles().isEmpty());
        EXPECT_EQ(progress.shown, 0);
    }
}

TEST_F(ExportTest, OneDocumentPerPhoto) {
    auto r = ThreePhotoAlbum(dir);
    r.SinglePage = true;
    const auto outcome = run(r);
    EXPECT_EQ(albumFiles(), (QStringList{"wakacje_1.pdf", "wakacje_2.pdf", "wakacje_3.pdf"}));
    EXPECT_EQ(outcome.createdFiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString pdf = outcome.createdFiles[i];
        ASSERT_TRUE(testsupport::QpdfClean(pdf));
        EXPECT_EQ(outputtest::PageSizes(pdf).size(), 1u);
        EXPECT_TRUE(testsupport::PdfText(pdf).contains(exporttest::kTitles[i]));
    }
    EXPECT_EQ(progress.position, 3);
    EXPECT_TRUE(ui->Questions().isEmpty()); // no question whether to open
}

TEST_F(ExportTest, EveryNumberedFileIsAskedAboutBeforeItIsReplaced) {
    auto r = ThreePhotoAlbum(dir);
    r.SinglePage = true;
    const QString second = G().PathAlbumyPDF + "wakacje_2.pdf";
    QFile f(second);
    f.open(QIODevice::WriteOnly);
    f.write("earlier album");
    f.close();
    // The plain name.pdf is not written in this mode, so it is not asked about.
    QFile plainName(G().PathAlbumyPDF + "wakacje.pdf");
    plainName.open(QIODevice::WriteOnly);
    plainName.close();

    ui->AnswerQuestion(platform::Answer::No);
    auto outcome = run(r);
    EXPECT_EQ(ui->Questions(), QStringList{"Plik " + second + " już istnieje.\nCzy chcesz go zamienić?"});
    EXPECT_FALSE(outcome.checksPassed);
    EXPECT_EQ(albumFiles(), (QStringList{"wakacje.pdf", "wakacje_2.pdf"}));
    EXPECT_EQ(read(second), "earlier album");
    EXPECT_EQ(progress.shown, 0);

    ui->ClearHistory();
    ui->AnswerQuestion(platform::Answer::Yes);
    outcome = run(r);
    EXPECT_EQ(outcome.createdFiles.size(), 3);
    EXPECT_TRUE(testsupport::QpdfClean(second));
}

TEST_F(ExportTest, ReplacingTheAlbumNeedsAYes) {
    auto r = ThreePhotoAlbum(dir);
    r.Pdf.showStartPage = false;
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    QFile f(pdf);
    f.open(QIODevice::WriteOnly);
    f.write("earlier album");
    f.close();
    for (const auto answer : {platform::Answer::No, platform::Answer::Cancel}) {
        ui->AnswerQuestion(answer);
        run(r);
        EXPECT_EQ(read(pdf), "earlier album");
    }
    EXPECT_EQ(progress.shown, 0);
    ui->AnswerQuestion(platform::Answer::Yes);
    ui->AnswerQuestion(platform::Answer::No);
    run(r);
    EXPECT_TRUE(testsupport::QpdfClean(pdf));
    EXPECT_EQ(outputtest::PageSizes(pdf).size(), 3u);
}

TEST_F(ExportTest, ReplaceQuestionComesBeforeTheSizeLimits) {
    auto r = ThreePhotoAlbum(dir);
    r.Pdf.scaleMaxW = "200";
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    QFile f(pdf);
    f.open(QIODevice::WriteOnly);
    f.write("earlier album");
    f.close();
    // Answered No: only the question, no word about the sizes.
    ui->AnswerQuestion(platform::Answer::No);
    run(r);
    EXPECT_EQ(ui->Questions(), QStringList{"Plik " + pdf + " już istnieje.\nCzy chcesz go zamienić?"});
    EXPECT_TRUE(ui->Messages().isEmpty());
    // Answered Yes: then the sizes are refused and the album stays as it was.
    ui->ClearHistory();
    ui->AnswerQuestion(platform::Answer::Yes);
    const auto outcome = run(r);
    EXPECT_EQ(ui->Questions().size(), 1);
    EXPECT_EQ(ui->Messages(),
              QStringList{"Gdy wybrana została opcja skalowania to wartość w polu Szerokość i "
                          "Wysokość musi być większa niż 200px!"});
    EXPECT_FALSE(outcome.checksPassed);
    EXPECT_EQ(read(pdf), "earlier album");
    EXPECT_EQ(progress.shown, 0);
}

TEST_F(ExportTest, ChecksRefuseAndWriteNothing) {
    const QString sizeMessage = "Gdy wybrana została opcja skalowania to wartość w polu Szerokość i Wysokość "
                                "musi być większa niż 200px!";
    const QString nameMessage =
        "Nazwa pliku PDF nie może zawierać znaku \"/\" ani być nazwą \".\" lub \"..\"!";
    struct Case {
        const char *name;
        std::function<void(exporting::ExportRequest &)> change;
        QString message; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"empty name", [](auto &r) { r.FileName = ""; }, "Wprowadź nazwę pliku PDF!"},
        {"slash", [](auto &r) { r.FileName = "/"; }, nameMessage},
        {"into a sub-folder", [](auto &r) { r.FileName = "../wakacje"; }, nameMessage},
        {"dot", [](auto &r) { r.FileName = "."; }, nameMessage},
        {"dot dot", [](auto &r) { r.FileName = ".."; }, nameMessage},
        {"empty folder", [](auto &r) { r.Folder = " "; }, "Wskaż folder, w którym ma zostać zapisany album!"},
        {"width 200", [](auto &r) { r.Pdf.scaleMaxW = "200"; }, sizeMessage},
        {"height 200", [](auto &r) { r.Pdf.scaleMaxH = "200"; }, sizeMessage},
        {"width not a number", [](auto &r) { r.Pdf.scaleMaxW = "9oo"; }, sizeMessage},
        {"negative height", [](auto &r) { r.Pdf.scaleMaxH = "-5"; }, sizeMessage},
        {"width 201, height unlimited",
         [](auto &r) {
             r.Pdf.scaleMaxW = "201";
             r.Pdf.scaleMaxH = " - ";
         },
         ""},
        {"limits off: any text",
         [](auto &r) {
             r.Pdf.scale = false;
             r.Pdf.scaleMaxW = "abc";
         },
         ""},
    };
    for (const Case &c : cases) {
        QDir(G().PathAlbumyPDF).removeRecursively();
        QDir().mkpath(G().PathAlbumyPDF);
        auto r = ThreePhotoAlbum(dir);
        r.PhotoFiles = {r.PhotoFiles[1]};
        r.Pdf.showStartPage = false;
        c.change(r);
        ui->ClearHistory();
        progress = RecordingProgress{};
        ui->AnswerQuestion(platform::Answer::No);
        const auto outcome = run(r);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(outcome.checksPassed) << c.name;
            EXPECT_EQ(albumFiles(), QStringList{"wakacje.pdf"}) << c.name;
            continue;
        }
        EXPECT_EQ(ui->Messages(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(albumFiles().isEmpty()) << c.name;
        EXPECT_TRUE(QDir(dir).entryList({"*.pdf"}, QDir::Files).isEmpty()) << c.name;
        EXPECT_EQ(progress.shown, 0) << c.name;
        ui->AnswerQuestion(platform::Answer::No); // keep the queue as it was
    }
    // The accepted limits reached the composer: 201 wide, unlimited height.
    EXPECT_EQ(composer.MaxPhotoWidth, exporting::kNoLimit);
}

TEST_F(ExportTest, APhotoThatCannotBeReadIsNamedAndLeftOut) {
    auto r = ThreePhotoAlbum(dir);
    r.PhotoFiles[1] = dir + "zniknelo.jpg";
    ui->AnswerQuestion(platform::Answer::No);
    const auto outcome = run(r);
    EXPECT_EQ(outcome.failedPhotos, QStringList{dir + "zniknelo.jpg"});
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    ASSERT_TRUE(testsupport::QpdfClean(pdf));
    EXPECT_EQ(outputtest::PageSizes(pdf).size(), 3u); // title page and two photos, no blank page
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages()[0].contains(dir + "zniknelo.jpg"));
    EXPECT_FALSE(testsupport::PdfText(pdf).contains(exporttest::kDescriptions[1]));
}

TEST_F(ExportTest, StoppedRunSaysSoAndKeepsThePagesDone) {
    auto r = ThreePhotoAlbum(dir);
    progress.abortAfter = 1;
    ui->AnswerQuestion(platform::Answer::No);
    const auto outcome = run(r);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(ui->Questions(),
              QStringList{"Tworzenie albumu zostało przerwane. Album zawiera tylko część zdjęć. "
                          "Czy chcesz go uruchomić?"});
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    ASSERT_TRUE(testsupport::QpdfClean(pdf));
    EXPECT_EQ(outputtest::PageSizes(pdf).size(), 2u);

    // One document per photo: the documents so far stay, and the user is told.
    ui->ClearHistory();
    r.SinglePage = true;
    progress = RecordingProgress{};
    progress.abortAfter = 2;
    run(r);
    EXPECT_EQ(ui->Messages(), QStringList{"Tworzenie albumów zostało przerwane."});
    EXPECT_TRUE(QFileInfo::exists(G().PathAlbumyPDF + "wakacje_2.pdf"));
    EXPECT_FALSE(QFileInfo::exists(G().PathAlbumyPDF + "wakacje_3.pdf"));
}

TEST_F(ExportTest, RenderingAheadWritesTheSameBytes) {
    const platform::PinnedClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    auto r = ThreePhotoAlbum(dir);
    // Photos that need scaling and a stamp, a grey one, a PNG (rendered whole), one that cannot
    // be read, and a title page of three (one of them the PNG).
    QImage grey(700, 500, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, 0, 0));
    ASSERT_TRUE(grey.save(dir + "szary.jpg", "jpeg", 90));
    ASSERT_TRUE(QImage(outputtest::FlatJpeg(dir + "zielony.jpg", 300, 200, QColor(20, 160, 40)))
                    .save(dir + "zielony.png"));
    r.PhotoFiles << outputtest::FlatJpeg(dir + "duze.jpg", 1800, 1300, QColor(90, 90, 20))
                 << dir + "szary.jpg" << dir + "zielony.png" << dir + "brak.jpg";
    r.PhotoTitles << "Duże"
                  << "Szary"
                  << "Zielony"
                  << "Brak";
    r.PhotoDescriptions << ""
                        << "Odcienie szarości."
                        << ""
                        << "";
    r.TitlePagePhotos = {r.PhotoFiles[0], dir + "zielony.png", dir + "duze.jpg"};
    r.Pdf.authorPosition = composer::AuthorDescriptionOrPhoto;
    r.Protection = true;
    r.Use128Bit = true;
    r.UserPassword = "haslo";
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled ? "scaled" : "unscaled");
        r.Pdf.scale = scaled;
        QFile::remove(pdf);
        ui->AnswerQuestion(platform::Answer::No);
        const auto inLine = run(r, false);
        const QByteArray plain = read(pdf);
        ASSERT_FALSE(plain.isEmpty());
        const QString decrypted = dir + "odszyfrowany.pdf";
        ASSERT_EQ(testsupport::RunTool("qpdf", {"--password=haslo", "--decrypt", pdf, decrypted}).exitCode,
                  0);
        ASSERT_TRUE(testsupport::QpdfClean(decrypted));
        ui->AnswerQuestion(platform::Answer::Yes);
        ui->AnswerQuestion(platform::Answer::No);
        const auto ahead = run(r, true);
        EXPECT_TRUE(read(pdf) == plain) << "the album differs when photos are rendered ahead";
        EXPECT_EQ(ahead.failedPhotos, inLine.failedPhotos);
        EXPECT_EQ(ahead.renderedOnRunThread, 0) << "every picture came from the workers";
    }
}

TEST_F(ExportTest, OneDocumentPerPhotoRenderedAheadIsTheSame) {
    const platform::PinnedClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    auto r = ThreePhotoAlbum(dir);
    r.SinglePage = true;
    r.Pdf.scale = false;
    run(r, false);
    QList<QByteArray> plain;
    for (int n = 1; n <= 3; ++n)
        plain << read(G().PathAlbumyPDF + QString("wakacje_%1.pdf").arg(n));
    for (int n = 1; n <= 3; ++n)
        ui->AnswerQuestion(platform::Answer::Yes);
    const auto ahead = run(r, true);
    ASSERT_EQ(ahead.createdFiles.size(), 3);
    ASSERT_TRUE(testsupport::QpdfClean(ahead.createdFiles.at(0)));
    EXPECT_EQ(ahead.renderedOnRunThread, 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(read(G().PathAlbumyPDF + QString("wakacje_%1.pdf").arg(n)) == plain[n - 1]) << n;
}

TEST_F(ExportTest, ARunThatMakesNoPageLeavesTheEarlierAlbum) {
    auto r = ThreePhotoAlbum(dir);
    r.Pdf.showStartPage = false;
    r.PhotoFiles = {dir + "a.jpg", dir + "b.jpg"}; // neither exists
    const QString pdf = G().PathAlbumyPDF + "wakacje.pdf";
    QFile f(pdf);
    f.open(QIODevice::WriteOnly);
    f.write("earlier album");
    f.close();
    ui->AnswerQuestion(platform::Answer::Yes); // replace it
    const auto outcome = run(r);
    EXPECT_TRUE(outcome.createdFiles.isEmpty());
    EXPECT_EQ(read(pdf), "earlier album");
    EXPECT_EQ(ui->Messages(), QStringList{"Nie udało się wczytać żadnego zdjęcia, więc album nie został "
                                          "utworzony:\n" +
                                          dir + "a.jpg\n" + dir + "b.jpg"});
    EXPECT_EQ(ui->Questions().size(), 1); // only whether to replace, not whether to open
}
