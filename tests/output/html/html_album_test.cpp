// The HTML album: the page made from its template with every album text escaped, the photo
// table, the folder of rendered photos and the unpacked lightbox, through the export dialog too.
#include "output/composer/PageComposer.h"
#include "output/export/ExportProgress.h"
#include "output/export/ExportRunner.h"
#include "output/export/FormEksport.h"
#include "output/html/HtmlAlbumPage.h"
#include "output/html/HtmlAlbumWriter.h"
#include "output/html/HtmlText.h"
#include "platform/Exception.h"
#include "platform/Ui.h"
#include "platform/zip/Zip.h"

#include "../OutputTestSupport.h"
#include "TmpfsMount.h"
#include "photos/PhotoRender.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>

namespace {

using exporting::ExportOutcome;
using exporting::ExportRequest;
using platform::Answer;

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString LightboxSource(const QString &name) {
    return QStringLiteral(VELLUMO_SOURCE_DIR "/tools/lightbox/fancybox/") + name;
}

QString ProgramArchive() {
    return QStringLiteral(VELLUMO_SOURCE_DIR "/resources/fancybox.zip");
}

// The first captured group of every match, in page order.
QStringList Captured(const QString &page, const QRegularExpression &re) {
    QStringList values;
    auto it = re.globalMatch(page);
    while (it.hasNext())
        values << it.next().captured(1);
    return values;
}

// Every href and src value of the page, as written (still escaped and percent-encoded).
QStringList LinkValues(const QString &page) {
    static const QRegularExpression re(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
    return Captured(page, re);
}

QStringList TitleAttributes(const QString &page) {
    static const QRegularExpression re(QStringLiteral(R"re(  title="([^"]*)")re"));
    return Captured(page, re);
}

class HtmlAlbumTest : public outputtest::OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        writer.LightboxArchive = ProgramArchive();
        composer.MaxPhotoWidth = 300;
        composer.MaxPhotoHeight = 300;
    }

    // Three photos with Polish texts and texts that would be markup if inserted raw.
    ExportRequest album() {
        ExportRequest r;
        r.Mode = exporting::ModeHtmlAlbum;
        QDir().mkpath(dir + "photos/");
        r.PhotoFiles = {testsupport::MakeTestJpeg(dir + "photos/łódź.jpg", 400, 300),
                        testsupport::MakeTestJpeg(dir + "photos/góry.jpg", 200, 320),
                        testsupport::MakeTestJpeg(dir + "photos/żuraw.jpg", 320, 200)};
        r.PhotoTitles = {QStringLiteral("Łódź \"nocą\""), QStringLiteral("<img src=x onerror=alert(1)>"),
                         QStringLiteral("Żuraw & 'port'")};
        r.PhotoDescriptions = {"", "", ""};
        r.HtmlAlbumName = QStringLiteral("Wakacje <b>\"Zażółć\" & 'gęślą'</b>");
        r.AlbumDescription =
            QStringLiteral("  Pierwsza linia <script>alert(1)</script>\r\nDruga & ostatnia\n ");
        r.HtmlFolder = dir + "html/";
        r.HtmlFileName = QStringLiteral("Lato #1 & ż");
        r.HtmlColumns = 4;
        r.Style.author = QStringLiteral("Autor: Jan \"Kowalski\" <jan@example.org>");
        return r;
    }

    ExportOutcome run(const ExportRequest &r) {
        ExportOutcome outcome;
        writer.Write(r, composer, progress, outcome);
        return outcome;
    }

    QString pageText(const ExportRequest &r) {
        return QString::fromUtf8(ReadAll(html::HtmlAlbumWriter::PagePath(r)));
    }

    html::HtmlAlbumWriter writer;
    composer::AlbumPageComposer composer;
    exporting::ExportProgress progress;
};

TEST_F(HtmlAlbumTest, ThreePhotoAlbumIsEscapedLinkedAndComplete) {
    platform::ScopedScriptedUi ui;
    ui->AnswerQuestion(Answer::Yes);
    const ExportRequest r = album();
    const ExportOutcome outcome = run(r);

    const QString pagePath = r.HtmlFolder + QStringLiteral("Lato #1 & ż.html");
    const QString folder = r.HtmlFolder + QStringLiteral("Lato #1 & ż_files/");
    EXPECT_EQ(outcome.createdFiles, QStringList{pagePath});
    EXPECT_FALSE(outcome.aborted);
    EXPECT_TRUE(outcome.failedPhotos.isEmpty());
    EXPECT_EQ(ui->Questions(), QStringList{"Album został utworzony. Czy chcesz go uruchomić?"});
    EXPECT_EQ(ui->ShellOpened(), QStringList{pagePath});

    // UTF-8 with a byte-order mark, every line ended with CR LF.
    const QByteArray bytes = ReadAll(pagePath);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("</html>\r\n\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    const QString page = QString::fromUtf8(bytes.mid(3));
    EXPECT_FALSE(page.contains(QLatin1Char('#') + QStringLiteral("ALBUM_")));

    // Texts appear as text: no markup of theirs survives.
    const QString name =
        QStringLiteral("Wakacje &#60;b&#62;&#34;Zażółć&#34; &#38; &#39;gęślą&#39;&#60;/b&#62;");
    EXPECT_TRUE(page.contains(QStringLiteral("<title> ") + name + QStringLiteral("</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<H1>") + name + QStringLiteral("</H1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<P>\r\nPierwsza linia &#60;script&#62;alert(1)&#60;/script&#62;"
                                             "<BR>Druga &#38; ostatnia\r\n</P>")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("<H2>Autor: Jan &#34;Kowalski&#34; &#60;jan@example.org&#62;</H2>")));
    for (const char *raw : {"<b>", "<script>alert", "<img src=x", "<jan@"})
        EXPECT_FALSE(page.contains(QLatin1String(raw))) << raw;
    EXPECT_EQ(TitleAttributes(page),
              (QStringList{"Łódź &#34;nocą&#34;", "&#60;img src=x onerror=alert(1)&#62;",
                           "Żuraw &#38; &#39;port&#39;"}));

    // One row: three photo cells and one empty one.
    EXPECT_EQ(page.count(QStringLiteral("<td class=\"TabPicture\">")), 3);
    EXPECT_EQ(page.count(QStringLiteral("<tr>")), 1);
    EXPECT_EQ(page.count(QStringLiteral("<td>&nbsp;</td>")), 1);

    // Every link leads to a file beside the page: the lightbox and the three photos.
    const QStringList links = LinkValues(page);
    ASSERT_EQ(links.size(), 2 + 3 * 2);
    EXPECT_EQ(links.at(0), QStringLiteral("Lato%20%231%20%26%20%C5%BC_files/fancybox/lightbox.js"));
    for (const QString &link : links) {
        const QString file = QUrl::fromPercentEncoding(link.toLatin1());
        EXPECT_TRUE(QFileInfo::exists(r.HtmlFolder + file)) << link.toStdString();
    }

    // The rendered photos are JPEGs within the size limit; the lightbox is unpacked as shipped.
    for (const QString &photo :
         {QStringLiteral("łódź.jpg"), QStringLiteral("góry.jpg"), QStringLiteral("żuraw.jpg")}) {
        QImageReader reader(folder + photo);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << photo.toStdString();
        EXPECT_LE(reader.size().width(), 300);
        EXPECT_LE(reader.size().height(), 300);
    }
    EXPECT_EQ(ReadAll(folder + "fancybox/lightbox.js"), ReadAll(LightboxSource("lightbox.js")));
    EXPECT_EQ(ReadAll(folder + "fancybox/lightbox.css"), ReadAll(LightboxSource("lightbox.css")));
    testsupport::KeepArtifact(pagePath);
}

TEST_F(HtmlAlbumTest, PhotoTableRowsAndCells) {
    struct Case {
        int photos, columns, rows, padding;
    };
    for (const Case c :
         {Case{7, 4, 2, 1}, Case{8, 4, 2, 0}, Case{1, 3, 1, 2}, Case{5, 5, 1, 0}, Case{0, 4, 0, 0}}) {
        QList<html::PhotoLink> links;
        for (int i = 0; i < c.photos; ++i)
            links << html::PhotoLink{QStringLiteral("p%1.jpg").arg(i), QString()};
        const QString table = html::PhotoTableHtml("a_files", links, c.columns);
        EXPECT_EQ(table.count("<tr>"), c.rows) << c.photos << "/" << c.columns;
        EXPECT_EQ(table.count("</tr>"), c.rows);
        EXPECT_EQ(table.count("<td>&nbsp;</td>"), c.padding);
        EXPECT_EQ(table.count("<td"), c.rows * c.columns);
        EXPECT_FALSE(table.contains('\n'));
    }
    // One cell, character for character.
    EXPECT_EQ(
        html::PhotoTableHtml("a b_files", {html::PhotoLink{"x.jpg", "T\"<"}}, 1),
        QStringLiteral("<tr><td class=\"TabPicture\"><a class=\"grouped_elements_wersja1\" rel=\"group1\" "
                       "href=\"a%20b_files/x.jpg\"  title=\"T&#34;&#60;\"><img border=\"0\" width=\"200\" "
                       "alt=\"T&#34;&#60;\" src=\"a%20b_files/x.jpg\"/></a></td></tr>"));
}

TEST_F(HtmlAlbumTest, PlaceholdersInAlbumTextsStayText) {
    html::AlbumPageTexts texts;
    texts.albumName = QStringLiteral("#ALBUM_ZDJECIA# i #ALBUM_FOLDER#");
    texts.folderName = QStringLiteral("n_files");
    texts.description = QStringLiteral("#ALBUM_AUTOR#");
    texts.author = QStringLiteral("Ala");
    const QString page = html::BuildAlbumPage(texts);
    EXPECT_TRUE(page.contains(QStringLiteral("<H1>#ALBUM_ZDJECIA# i #ALBUM_FOLDER#</H1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<P>\r\n#ALBUM_AUTOR#\r\n</P>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<H2>Ala</H2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"n_files/fancybox/lightbox.js\"")));
}

TEST_F(HtmlAlbumTest, UnreadablePhotoIsLeftOutAndNamed) {
    platform::ScopedScriptedUi ui;
    ExportRequest r = album();
    QFile broken(r.PhotoFiles[1]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a photo");
    broken.close();
    const ExportOutcome outcome = run(r);
    EXPECT_EQ(outcome.failedPhotos, QStringList{r.PhotoFiles[1]});
    const QString page = pageText(r);
    EXPECT_EQ(TitleAttributes(page), (QStringList{"Łódź &#34;nocą&#34;", "Żuraw &#38; &#39;port&#39;"}));
    EXPECT_FALSE(QFileInfo::exists(html::HtmlAlbumWriter::FilesFolder(r) + QStringLiteral("góry.jpg")));
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages().at(0).contains(r.PhotoFiles[1]));
}

TEST_F(HtmlAlbumTest, PhotosWithOneFileNameKeepFilesOfTheirOwn) {
    platform::ScopedScriptedUi ui;
    ExportRequest r = album();
    QDir().mkpath(dir + "a/");
    QDir().mkpath(dir + "b/");
    r.PhotoFiles = {outputtest::FlatJpeg(dir + "a/IMG.jpg", 120, 80, Qt::red),
                    outputtest::FlatJpeg(dir + "b/img.jpg", 120, 80, Qt::blue),
                    outputtest::FlatJpeg(dir + "b/fancybox", 120, 80, Qt::green)};
    r.Html.addAuthorInfo = false;
    run(r);
    const QString folder = html::HtmlAlbumWriter::FilesFolder(r);
    QStringList srcs;
    for (const QString &link : LinkValues(pageText(r)))
        if (link.contains("_files/") && !link.contains("/fancybox/"))
            srcs << link.section('/', 1);
    srcs.removeDuplicates();
    EXPECT_EQ(srcs, (QStringList{"IMG.jpg", "img_2.jpg", "fancybox_2"}));
    EXPECT_TRUE(outputtest::Near(QImage(folder + "IMG.jpg").pixel(60, 40), Qt::red, 40));
    EXPECT_TRUE(outputtest::Near(QImage(folder + "img_2.jpg").pixel(60, 40), Qt::blue, 40));
    EXPECT_TRUE(QFileInfo(folder + "fancybox/lightbox.js").isFile());
}

TEST_F(HtmlAlbumTest, TitleChoices) {
    struct Case {
        bool insertTitle;
        bool onPhotos;
        QString common;
        QStringList expected;
    };
    const QStringList own{"Łódź &#34;nocą&#34;", "&#60;img src=x onerror=alert(1)&#62;",
                          "Żuraw &#38; &#39;port&#39;"};
    for (const Case &c :
         {Case{true, false, "", own}, Case{true, false, "Wspólny", {"Wspólny", "Wspólny", "Wspólny"}},
          Case{true, true, "", {"", "", ""}}, Case{false, false, "Wspólny", {"", "", ""}}}) {
        platform::ScopedScriptedUi ui;
        ExportRequest r = album();
        r.Html.insertTitle = c.insertTitle;
        r.CommonTitle = c.common;
        writer.TitlesOnPhotos = c.onPhotos;
        run(r);
        EXPECT_EQ(TitleAttributes(pageText(r)), c.expected) << c.insertTitle << c.onPhotos;
    }
}

TEST_F(HtmlAlbumTest, RefusedRequestsWriteNothing) {
    struct Case {
        QString name, folder;
        int columns;
        QString message;
    };
    for (const Case &c : {Case{"", "html/", 4, "Wprowadź nazwę pliku HTML!"},
                          Case{"../x", "html/", 4, "Nazwa pliku HTML nie może"},
                          Case{"album", "", 4, "Wskaż folder"}, Case{"album", "html/", 0, "Liczba kolumn"}}) {
        platform::ScopedScriptedUi ui;
        ExportRequest r = album();
        r.HtmlFileName = c.name;
        r.HtmlFolder = c.folder.isEmpty() ? QString() : dir + c.folder;
        r.HtmlColumns = c.columns;
        const ExportOutcome outcome = run(r);
        EXPECT_FALSE(outcome.checksPassed);
        EXPECT_TRUE(outcome.createdFiles.isEmpty());
        ASSERT_EQ(ui->Messages().size(), 1);
        EXPECT_TRUE(ui->Messages().at(0).startsWith(c.message)) << ui->Messages().at(0).toStdString();
        EXPECT_FALSE(QDir(dir + "html").exists());
    }
}

TEST_F(HtmlAlbumTest, AbortKeepsThePhotosDoneAndAsksNothing) {
    class StopAfterOne : public exporting::ExportProgress {
    public:
        int position = 0;
        void SetPosition(int p) override { position = p; }
        bool AbortRequested() const override { return position >= 1; }
    } stop;
    platform::ScopedScriptedUi ui;
    const ExportRequest r = album();
    ExportOutcome outcome;
    writer.Write(r, composer, stop, outcome);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(TitleAttributes(pageText(r)).size(), 1);
    EXPECT_TRUE(QFileInfo(html::HtmlAlbumWriter::FilesFolder(r) + "fancybox/lightbox.css").isFile());
    EXPECT_TRUE(ui->Questions().isEmpty());
}

TEST_F(HtmlAlbumTest, MissingArchiveIsReportedAfterThePageIsWritten) {
    platform::ScopedScriptedUi ui;
    writer.LightboxArchive = dir + "missing.zip";
    const ExportRequest r = album();
    EXPECT_THROW(run(r), platform::Exception);
    EXPECT_TRUE(QFileInfo(html::HtmlAlbumWriter::PagePath(r)).isFile());
    EXPECT_TRUE(ui->Questions().isEmpty());
}

TEST_F(HtmlAlbumTest, TheExportDialogRunsTheWriterInModeFive) {
    platform::ScopedScriptedUi ui;
    ui->AnswerQuestion(Answer::No);
    TFormEksport form;
    form.Composer = &composer;
    form.RenderAhead = false;
    form.StyleSource = [] { return PhotoStyle{}; };
    form.HtmlWriter = writer.AsExportHook();
    const ExportRequest r = album();
    form.PhotoFiles = r.PhotoFiles;
    form.PhotoTitles = r.PhotoTitles;
    form.PhotoDescriptions = r.PhotoDescriptions;
    form.Mode = exporting::ModeHtmlAlbum;
    form.AdvEditSkalujNazwaAlbumu->setText(r.HtmlAlbumName);
    form.AdvEditNazwaFolderu->setText(QStringLiteral("album"));
    form.AdvDirectoryEditFolderNaSkalowanePliki->setText(r.HtmlFolder);
    form.AdvComboBoxskalujSzerokosc->setCurrentText(QStringLiteral("-"));
    form.AdvComboBoxskalujWysokosc->setCurrentText(QStringLiteral("120"));
    form.RunExport();
    EXPECT_EQ(form.CreatedFiles(), QStringList{r.HtmlFolder + "album.html"});
    EXPECT_EQ(QImageReader(r.HtmlFolder + QStringLiteral("album_files/łódź.jpg")).size().height(), 120);
    EXPECT_EQ(ui->Questions().size(), 1);
}

TEST_F(HtmlAlbumTest, PhotoFilesHoldTheWholeBitmapRenderersBytes) {
    // Rendered ahead in bands or one at a time on this thread, every photo file holds the bytes the
    // whole-bitmap renderer makes: JPEGs scaled down (by the decoder and then smoothly) or kept at
    // their size, a PNG (never in bands), titles stamped on the photos or not, framed or not.
    QDir().mkpath(dir + "photos/");
    const QStringList photos = {testsupport::MakeTestJpeg(dir + "photos/duze.jpg", 1000, 700),
                                testsupport::MakeTestJpeg(dir + "photos/pionowe.jpg", 230, 610),
                                dir + "photos/rysunek.png"};
    ASSERT_TRUE(testsupport::MakeTestImage(300, 200).save(photos[2], "png"));
    struct Case {
        const char *name;
        bool ahead, titlesOnPhotos, frame;
        int maxWidth, maxHeight;
    };
    for (const Case &c : {Case{"ahead, 300 x 300", true, false, true, 300, 300},
                          Case{"one at a time, 300 x 300", false, false, true, 300, 300},
                          Case{"ahead, titles on the photos, no frame", true, true, false, 640, 480},
                          Case{"ahead, no limit", true, true, true, -1, -1}}) {
        SCOPED_TRACE(c.name);
        platform::ScopedScriptedUi ui;
        ExportRequest r = album();
        r.PhotoFiles = photos;
        r.Html.frame = c.frame;
        r.Html.titleAbove = c.titlesOnPhotos;
        writer.RenderAhead = c.ahead;
        writer.TitlesOnPhotos = c.titlesOnPhotos;
        composer.MaxPhotoWidth = c.maxWidth;
        composer.MaxPhotoHeight = c.maxHeight;
        ASSERT_EQ(run(r).createdFiles.size(), 1);
        for (int i = 0; i < photos.size(); ++i) {
            photos::PhotoCaption caption;
            caption.title = c.titlesOnPhotos ? r.PhotoTitles[i] : QString();
            caption.titleAlignment = r.Style.titlePosition;
            caption.titleOnTop = r.Html.titleAbove;
            caption.bandColor = r.Style.title.background;
            caption.font = r.Style.title;
            caption.stamp = r.Style.author;
            const QByteArray whole =
                photos::EncodeCaptionedPicture(photos[i], c.maxWidth, c.maxHeight, c.frame, caption,
                                               photos::RenderPath::WholeBitmap)
                    .jpeg;
            ASSERT_FALSE(whole.isEmpty());
            EXPECT_TRUE(ReadAll(html::HtmlAlbumWriter::FilesFolder(r) + QFileInfo(photos[i]).fileName()) ==
                        whole)
                << photos[i].toStdString();
        }
    }
}

TEST_F(HtmlAlbumTest, UnwritableFolderEndsTheRunWithOneMessageAndNoFiles) {
    if (!testsupport::TmpfsMount::Allowed(dir + "mount-probe/"))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Fills the disk once the first photo is written.
    class FillAfterFirst : public exporting::ExportProgress {
    public:
        const testsupport::TmpfsMount *disk = nullptr;
        void SetPosition(int p) override {
            if (p == 1 && disk)
                disk->Fill();
        }
    };
    struct Case {
        const char *name;
        bool readOnly;
        QString file; // below the album's folder
        QString reason;
    };
    for (const Case &c :
         {Case{"read-only", true, QStringLiteral("Lato #1 & ż_files/"),
               QStringLiteral("Dysk jest dostępny tylko do odczytu.")},
          Case{"full after the first photo", false, QStringLiteral("Lato #1 & ż_files/góry.jpg"),
               QStringLiteral("Brak miejsca na dysku.")}}) {
        SCOPED_TRACE(c.name);
        platform::ScopedScriptedUi ui;
        ui->AnswerQuestion(Answer::Yes);
        const ExportRequest r = album();
        const testsupport::TmpfsMount disk(r.HtmlFolder, 256, c.readOnly);
        ASSERT_TRUE(disk.Mounted());
        FillAfterFirst progress;
        progress.disk = &disk;
        exporting::ExportRunner runner(composer, progress);
        runner.HtmlWriter = writer.AsExportHook();
        const ExportOutcome outcome = runner.Run(r);

        ASSERT_EQ(ui->Messages().size(), 1) << ui->Messages().join(" | ").toStdString();
        const QString message = ui->Messages().at(0);
        const QString prefix = c.file.endsWith('/') ? QStringLiteral("Nie można zapisać pliku w folderze: ")
                                                    : QStringLiteral("Nie można zapisać pliku: ");
        EXPECT_TRUE(message.startsWith(prefix + r.HtmlFolder + c.file)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("\n\n") + c.reason)) << message.toStdString();
        EXPECT_TRUE(ui->Questions().isEmpty());
        EXPECT_TRUE(outcome.createdFiles.isEmpty());
        QStringList left =
            QDir(r.HtmlFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(left, QStringList());
    }
}

// ---- The lightbox archive and the zip reader ----

TEST(LightboxArchive, ShippedArchiveHoldsTheLightboxSources) {
    const QString out = testsupport::TestDir() + "unpacked/";
    const QStringList written = platform::ExtractZip(ProgramArchive(), out);
    EXPECT_EQ(written, (QStringList{"fancybox/lightbox.css", "fancybox/lightbox.js"}));
    for (const QString &name : {QStringLiteral("lightbox.css"), QStringLiteral("lightbox.js")})
        EXPECT_EQ(ReadAll(out + "fancybox/" + name), ReadAll(LightboxSource(name)))
            << "resources/fancybox.zip is stale: run tools/pack_lightbox.sh";
}

TEST(LightboxArchive, LightboxPutsTitlesInAsTextOnly) {
    // A photo title reaches the lightbox from the link's title attribute, already decoded: it
    // must never be parsed as markup there.
    const QByteArray script = ReadAll(LightboxSource("lightbox.js"));
    ASSERT_FALSE(script.isEmpty());
    for (const char *sink :
         {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval(", "Function("})
        EXPECT_FALSE(script.contains(sink)) << sink;
    EXPECT_TRUE(script.contains("textContent"));
}

TEST(ZipEntries, NamesThatLeaveTheFolderAreUnsafe) {
    for (const char *bad : {"../evil", "a/../../evil", "..", "/etc/passwd", "\\evil", "a\\..\\..\\evil",
                            "C:evil", "c:/windows/evil", ""})
        EXPECT_FALSE(platform::IsSafeZipEntryName(QString::fromLatin1(bad))) << bad;
    for (const char *good : {"fancybox/lightbox.js", "fancybox/", "a..b/c..", ".hidden", "x/./y"})
        EXPECT_TRUE(platform::IsSafeZipEntryName(QString::fromLatin1(good))) << good;
}

TEST(ZipEntries, ArchiveWithAnEscapingEntryWritesNothing) {
    const QString base = testsupport::TestDir();
    for (const char *evil : {"../evil", "fancybox/../../evil", "/tmp/vellumo-evil"}) {
        const QString archive = base + "evil.zip";
        platform::WriteZip(archive, {{"fancybox/good.js", "ok"}, {QString::fromLatin1(evil), "bad"}});
        const QString target = base + "album_files/";
        EXPECT_THROW(platform::ExtractZip(archive, target), platform::Exception) << evil;
        EXPECT_FALSE(QFileInfo::exists(target + "fancybox/good.js")) << evil;
        EXPECT_FALSE(QFileInfo::exists(base + "evil"));
        EXPECT_FALSE(QFileInfo::exists("/tmp/vellumo-evil"));
    }
}

TEST(ZipEntries, BrokenArchiveIsAnError) {
    const QString path = testsupport::TestDir() + "broken.zip";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 this is not really a zip archive");
    f.close();
    EXPECT_THROW(platform::ExtractZip(path, testsupport::TestDir() + "out/"), platform::Exception);
}

TEST(ZipEntries, WrittenArchiveRoundTrips) {
    const QString dir = testsupport::TestDir();
    const QByteArray big(200000, 'x');
    platform::WriteZip(dir + "a.zip", {{"d/", {}}, {"d/ż.txt", "zażółć"}, {"big.bin", big}});
    EXPECT_EQ(platform::ExtractZip(dir + "a.zip", dir + "out"), (QStringList{"d/ż.txt", "big.bin"}));
    EXPECT_EQ(ReadAll(dir + "out/d/ż.txt"), QByteArray("zażółć"));
    EXPECT_EQ(ReadAll(dir + "out/big.bin"), big);
    EXPECT_EQ(testsupport::RunTool("unzip", {"-tq", dir + "a.zip"}).exitCode, 0);
}

} // namespace
