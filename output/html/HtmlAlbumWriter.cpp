#include "output/html/HtmlAlbumWriter.h"

#include "lang/Lang_admin.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportChecks.h"
#include "output/html/HtmlAlbumPage.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace html {

namespace {

using platform::Answer;
using platform::QuestionButtons;

void Tell(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

QString WithFile(const QString &text, const QString &path) {
    return QString(text).replace(QStringLiteral("#FILE#"), QDir::toNativeSeparators(path));
}

// Photos from different folders may share a file name; each gets a file of its own in the
// album's folder ("name.jpg", "name_2.jpg", ...). Names are compared without case so the
// folder also works when copied to a case-insensitive disk. "fancybox" is the lightbox's.
class UniqueNames {
public:
    UniqueNames() { m_taken.insert(QStringLiteral("fancybox")); }
    QString Take(const QString &fileName) {
        QString name = fileName;
        const QFileInfo info(fileName);
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        for (int n = 2; m_taken.contains(name.toLower()); ++n)
            name = base + QLatin1Char('_') + QString::number(n) + suffix;
        m_taken.insert(name.toLower());
        return name;
    }

private:
    QSet<QString> m_taken;
};

bool CheckRequest(const exporting::ExportRequest &request) {
    switch (exporting::CheckFileName(request.HtmlFileName)) {
    case exporting::FileNameCheck::Empty:
        Tell(Translate("KOM", "Wprowadź nazwę pliku HTML!"));
        return false;
    case exporting::FileNameCheck::NotAName:
        Tell(Translate("KOM",
                       "Nazwa pliku HTML nie może zawierać znaku \"/\" ani być nazwą \".\" lub \"..\"!"));
        return false;
    case exporting::FileNameCheck::Ok:
        break;
    }
    if (request.HtmlFolder.trimmed().isEmpty()) {
        Tell(Translate("KOM", "Wskaż folder, w którym ma zostać zapisany album!"));
        return false;
    }
    if (request.HtmlColumns < 1) {
        Tell(Translate("KOM", "Liczba kolumn musi być liczbą większą od zera!"));
        return false;
    }
    return true;
}

} // namespace

QString HtmlAlbumWriter::PagePath(const exporting::ExportRequest &request) {
    return platform::JoinPath(request.HtmlFolder, request.HtmlFileName + QStringLiteral(".html"));
}

QString HtmlAlbumWriter::FilesFolder(const exporting::ExportRequest &request) {
    return platform::WithTrailingSlash(
        platform::JoinPath(request.HtmlFolder, request.HtmlFileName + QStringLiteral("_files")));
}

QString HtmlAlbumWriter::lightboxArchive() const {
    if (!LightboxArchive.isEmpty())
        return LightboxArchive;
    const QString folder = G().ProgramFolder.isEmpty() ? platform::ProgramFolderPath() : G().ProgramFolder;
    return platform::JoinPath(folder, QStringLiteral("fancybox.zip"));
}

exporting::HtmlAlbumWriter HtmlAlbumWriter::AsExportHook() const {
    return [writer = *this](const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
                            exporting::ExportProgress &progress, exporting::ExportOutcome &outcome) {
        writer.Write(request, composer, progress, outcome);
    };
}

void HtmlAlbumWriter::Write(const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
                            exporting::ExportProgress &progress, exporting::ExportOutcome &outcome) const {
    if (!CheckRequest(request)) {
        outcome.checksPassed = false;
        return;
    }
    outcome.checksPassed = true;

    const QString folderName = request.HtmlFileName + QStringLiteral("_files");
    const QString pagePath = PagePath(request);
    const QString folder = FilesFolder(request);
    if (!QDir().mkpath(folder))
        throw platform::Exception(
            WithFile(Translate("KOM", "Nie udało się utworzyć folderu #FILE#."), folder));

    const HtmlAlbumOptions &options = request.Html;
    const QString author = options.addAuthorInfo ? request.Style.author : QString();
    const int maxWidth = photos::TruncToInt(composer.MaxPhotoWidth);
    const int maxHeight = photos::TruncToInt(composer.MaxPhotoHeight);

    AlbumPageTexts texts;
    texts.albumName = request.HtmlAlbumName;
    texts.folderName = folderName;
    texts.description = request.AlbumDescription;
    texts.author = author;
    texts.columns = request.HtmlColumns;

    UniqueNames names;
    for (int i = 0; i < request.PhotoCount(); ++i) {
        if (progress.AbortRequested()) {
            outcome.aborted = true;
            break;
        }
        QString title;
        if (options.insertTitle)
            title = request.CommonTitle.isEmpty() ? request.PhotoTitles.value(i) : request.CommonTitle;

        const QString photoPath = request.PhotoFiles.at(i);
        photos::PhotoCaption caption;
        caption.title = TitlesOnPhotos ? title : QString();
        caption.titleAlignment = request.Style.titlePosition;
        caption.titleOnTop = options.titleAbove;
        caption.bandColor = request.Style.title.background;
        caption.font = request.Style.title;
        caption.stamp = author;
        const photos::RenderedPicture rendered =
            photos::ComposeCaptionedPicture(photoPath, maxWidth, maxHeight, options.frame, caption);
        if (rendered.picture.isNull()) {
            outcome.failedPhotos << photoPath;
        } else {
            const QString fileName = names.Take(QFileInfo(photoPath).fileName());
            const QString target = folder + fileName;
            // JPEG content whatever the name's extension; three components, as every rendered photo.
            const QImage rgb = rendered.picture.format() == QImage::Format_RGB32
                                   ? rendered.picture
                                   : rendered.picture.convertToFormat(QImage::Format_RGB32);
            if (!photos::SaveImageAtomically(rgb, target, "jpeg", 90))
                throw platform::Exception(
                    WithFile(Translate("KOM", "Nie udało się zapisać pliku #FILE#."), target));
            texts.photos << PhotoLink{fileName, TitlesOnPhotos ? QString() : title};
        }
        progress.SetPosition(i + 1);
        progress.ProcessEvents();
    }

    QSaveFile page(pagePath);
    const QByteArray bytes = AlbumPageFileBytes(BuildAlbumPage(texts));
    if (!page.open(QIODevice::WriteOnly) || page.write(bytes) != bytes.size() || !page.commit())
        throw platform::Exception(
            WithFile(Translate("KOM", "Nie udało się zapisać pliku #FILE#."), pagePath));
    outcome.createdFiles << pagePath;

    const QString archive = lightboxArchive();
    if (!QFileInfo::exists(archive))
        throw platform::Exception(WithFile(
            Translate("KOM", "Nie znaleziono pliku #FILE#. Album nie będzie miał przeglądarki zdjęć."),
            archive));
    platform::ExtractZip(archive, folder);

    if (!outcome.failedPhotos.isEmpty())
        Tell(Translate("KOM", "Tych zdjęć nie udało się wczytać, więc nie ma ich w albumie:") +
             QLatin1Char('\n') + outcome.failedPhotos.join(QLatin1Char('\n')));
    if (outcome.aborted)
        return;
    if (platform::Ui::Get().Question(Translate("MF", "Album został utworzony. Czy chcesz go uruchomić?"),
                                     Translate("KOM", "Pytanie"),
                                     QuestionButtons::YesNoCancel) == Answer::Yes)
        platform::Ui::Get().ShellOpen(pagePath);
}

} // namespace html
