/*
 * Writes an HTML album from an export request: the request is checked, the "_files" folder is
 * made, and both the page and the folder are probed for writing. Then each photo is rendered,
 * optionally ahead on worker threads, and stored under a unique name. The page is built from the
 * collected texts, and the lightbox archive is unpacked beside the photos. Write and writePhotos
 * share `texts`, which gathers one link per stored photo, and `madeFiles`, which lists the photo
 * files this run created. If a write fails, exactly those files are deleted. The page is written
 * only after every photo, and the archive only after the page.
 */
#include "output/html/HtmlAlbumWriter.h"

#include "lang/Lang_admin.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportChecks.h"
#include "output/export/UnreadPhotos.h"
#include "output/html/HtmlAlbumPage.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"
#include "platform/Exception.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <memory>
#include <optional>

namespace html {

namespace {

using platform::Answer;
using platform::QuestionButtons;

void Tell(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

// Every "#FILE#" in the text becomes the path with the platform's separators; on Windows,
// "C:/a/b.zip" is shown as "C:\a\b.zip".
QString WithFile(const QString &text, const QString &path) {
    return QString(text).replace(QStringLiteral("#FILE#"), QDir::toNativeSeparators(path));
}

// Photos from different folders may share a file name; each gets a file of its own in the
// album's folder ("name.jpg", "name_2.jpg", ...). Names are compared without case so the
// folder also works when copied to a case-insensitive disk. "fancybox" is the lightbox's.
class UniqueNames {
public:
    // The reserved name is compared in lower case, so a photo file named "FancyBox" with no
    // extension is stored as "FancyBox_2".
    UniqueNames() { m_taken.insert(QStringLiteral("fancybox")); }
    // Keeps the caller's spelling and only changes the number. Example: after "IMG.jpg", a
    // "img.JPG" from another folder splits into base "img" and suffix ".JPG", so it becomes
    // "img_2.JPG".
    QString Take(const QString &fileName) {
        QString name = fileName;
        const QFileInfo info(fileName);
        const QString base = info.completeBaseName();
        // completeBaseName stops at the last dot, so "a.b.jpg" gives base "a.b" and suffix ".jpg";
        // a name without a dot gets no suffix, e.g. "README_2".
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        // Generated names are recorded too, so a later real "img_2.jpg" becomes "img_2_2.jpg"
        // rather than overwriting an earlier photo.
        for (int n = 2; m_taken.contains(name.toLower()); ++n)
            name = base + QLatin1Char('_') + QString::number(n) + suffix;
        m_taken.insert(name.toLower());
        return name;
    }

private:
    QSet<QString> m_taken;
};

// The checks run in order and the first one that fails shows its message and returns false; no
// folder or file exists yet at that point.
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

// For folder R and name N this gives R/N.html; the name is checked by CheckRequest before any
// writing uses it.
QString HtmlAlbumWriter::PagePath(const exporting::ExportRequest &request) {
    return platform::JoinPath(request.HtmlFolder, request.HtmlFileName + QStringLiteral(".html"));
}

// The trailing slash is needed because the callers build file paths as folder + fileName, with no
// separator in between.
QString HtmlAlbumWriter::FilesFolder(const exporting::ExportRequest &request) {
    return platform::WithTrailingSlash(
        platform::JoinPath(request.HtmlFolder, request.HtmlFileName + QStringLiteral("_files")));
}

// An explicit LightboxArchive wins; otherwise the program folder from the globals is used, or
// ProgramFolderPath() when that is empty.
QString HtmlAlbumWriter::lightboxArchive() const {
    if (!LightboxArchive.isEmpty())
        return LightboxArchive;
    const QString folder = G().ProgramFolder.isEmpty() ? platform::ProgramFolderPath() : G().ProgramFolder;
    return platform::JoinPath(folder, QStringLiteral("fancybox.zip"));
}

// The lambda holds a copy of this writer, so settings changed on this object later do not reach a
// hook that was already made.
exporting::HtmlAlbumWriter HtmlAlbumWriter::AsExportHook() const {
    return [writer = *this](const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
                            exporting::ExportProgress &progress, exporting::ExportOutcome &outcome) {
        writer.Write(request, composer, progress, outcome);
    };
}

// Renders in two passes. First it builds every render request, so RenderAhead can start on the
// whole list. Then it takes the results in photo order. Only files that did not exist before are
// added to madeFiles, so a rollback never deletes a file left by an earlier album.
void HtmlAlbumWriter::writePhotos(const exporting::ExportRequest &request,
                                  composer::AlbumPageComposer &composer, exporting::ExportProgress &progress,
                                  exporting::ExportOutcome &outcome, const QString &folder,
                                  AlbumPageTexts &texts, QStringList &madeFiles) const {
    const HtmlAlbumOptions &options = request.Html;
    const int maxWidth = photos::TruncToInt(composer.MaxPhotoWidth);
    const int maxHeight = photos::TruncToInt(composer.MaxPhotoHeight);

    QList<photos::RenderRequest> renders;
    QStringList titles;
    for (int i = 0; i < request.PhotoCount(); ++i) {
        QString title;
        if (options.insertTitle)
            title = request.CommonTitle.isEmpty() ? request.PhotoTitles.value(i) : request.CommonTitle;
        photos::PhotoCaption caption;
        // A title goes either onto the picture or into the link text (the list built below), never
        // both.
        caption.title = TitlesOnPhotos ? title : QString();
        caption.titleAlignment = request.Style.titlePosition;
        caption.titleOnTop = options.titleAbove;
        caption.bandColor = request.Style.title.background;
        caption.font = request.Style.title;
        caption.stamp = texts.author;
        renders << photos::RenderRequest{request.PhotoFiles.at(i), maxWidth, maxHeight, options.frame,
                                         caption};
        titles << (TitlesOnPhotos ? QString() : title);
    }
    std::unique_ptr<photos::RenderAhead> ahead;
    // Without a RenderAhead object, every photo is rendered on this thread in the loop below.
    if (RenderAhead && !renders.isEmpty())
        ahead = std::make_unique<photos::RenderAhead>(renders, 0, RenderAheadBudget);

    UniqueNames names;
    for (int i = 0; i < request.PhotoCount(); ++i) {
        // The abort is checked before each photo. Photos stored so far stay, and Write still
        // builds the page from them; it only skips the final question.
        if (progress.AbortRequested()) {
            outcome.aborted = true;
            break;
        }
        const photos::RenderRequest &render = renders.at(i);
        // Take can return nothing for a photo it has not prepared; that photo is then rendered
        // here, and the ahead object counts it as a miss.
        std::optional<photos::EncodedPicture> picture = ahead ? ahead->Take(render) : std::nullopt;
        if (!picture)
            picture = render.Render();
        // An empty JPEG means the photo could not be read. It is listed as failed and takes no
        // name, so the next photo can use its name.
        if (picture->jpeg.isEmpty()) {
            outcome.failedPhotos << render.photoPath;
        } else {
            // JPEG content whatever the name's extension; three components, as every rendered photo.
            const QString fileName = names.Take(QFileInfo(render.photoPath).fileName());
            const QString target = folder + fileName;
            // This is checked before writing, because after the write the file always exists and a
            // rollback could no longer tell it from one made by this run.
            const bool existed = QFileInfo::exists(target);
            platform::WriteFileAtomically(target, picture->jpeg);
            if (!existed)
                madeFiles << target;
            texts.photos << PhotoLink{fileName, titles.at(i)};
            ++outcome.photosPlaced;
        }
        // The position counts failed photos too, so it reaches PhotoCount() unless the run is
        // aborted.
        progress.SetPosition(i + 1);
        progress.ProcessEvents();
    }
    if (ahead)
        outcome.renderedOnRunThread = ahead->Misses();
}

void HtmlAlbumWriter::Write(const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
                            exporting::ExportProgress &progress, exporting::ExportOutcome &outcome) const {
    // When the checks fail, only checksPassed is set; nothing is created and nothing is thrown.
    if (!CheckRequest(request)) {
        outcome.checksPassed = false;
        return;
    }
    outcome.checksPassed = true;

    const QString folderName = request.HtmlFileName + QStringLiteral("_files");
    const QString pagePath = PagePath(request);
    const QString folder = FilesFolder(request);
    // Remembered so that only a folder this run created is removed again. rmdir deletes only an
    // empty folder.
    const bool folderExisted = QFileInfo(folder).isDir();
    // Cleared so that a failing mkpath cannot report a stale errno left by an earlier call.
    errno = 0;
    if (!QDir().mkpath(folder))
        platform::ThrowFileWriteError("Cannot create the folder", folder, errno);

    AlbumPageTexts texts;
    texts.albumName = request.HtmlAlbumName;
    texts.folderName = folderName;
    texts.description = request.AlbumDescription;
    texts.author = request.Html.addAuthorInfo ? PublishedAuthor(request.Style.author) : QString();
    texts.columns = request.HtmlColumns;

    QStringList madeFiles;
    try {
        // A full or read-only disk shows before any photo is rendered.
        const std::pair<QString, QString> probes[] = {{pagePath, pagePath},
                                                      {folder + QStringLiteral("photo.jpg"), folder}};
        for (const auto &[probe, named] : probes)
            if (const int error = platform::ProbeWrite(probe))
                throw platform::FileWriteError(QStringLiteral("Cannot write into the album's folder"), named,
                                               error);
        writePhotos(request, composer, progress, outcome, folder, texts, madeFiles);
        if (exporting::NoPhotoRead(outcome.photosPlaced, outcome.failedPhotos)) {
            // No album without photos: nothing is written, an existing page stays.
            if (!folderExisted)
                QDir().rmdir(folder);
            // The run ends here without a page and without the archive; createdFiles stays empty.
            Tell(exporting::NoPhotoReadMessage(outcome.failedPhotos));
            return;
        }
        // The page is written atomically and last, so it refers only to photos already on disk.
        platform::WriteFileAtomically(pagePath, AlbumPageFileBytes(BuildAlbumPage(texts)));
    } catch (const platform::FileWriteError &) {
        // An album without its page is no album: the photo files this run added go again.
        for (const QString &file : std::as_const(madeFiles))
            QFile::remove(file);
        // rmdir succeeds only once the removals above have emptied the folder; the error is then
        // rethrown unchanged.
        if (!folderExisted)
            QDir().rmdir(folder);
        throw;
    }
    // Only the page is listed, not the photo files or the unpacked lightbox.
    outcome.createdFiles << pagePath;

    // A missing archive throws, but only after the page and photos are written, and they stay.
    const QString archive = lightboxArchive();
    if (!QFileInfo::exists(archive))
        throw platform::Exception(WithFile(
            Translate("KOM", "Nie znaleziono pliku #FILE#. Album nie będzie miał przeglądarki zdjęć."),
            archive));
    // The archive is unpacked into the photos' folder; UniqueNames keeps "fancybox" free for it.
    platform::ExtractZip(archive, folder);

    if (!outcome.failedPhotos.isEmpty())
        Tell(exporting::UnreadPhotosMessage(outcome.failedPhotos));
    if (outcome.aborted)
        return;
    // Only Yes opens the page; No and Cancel both end without opening.
    if (platform::Ui::Get().Question(Translate("MF", "Album został utworzony. Czy chcesz go uruchomić?"),
                                     Translate("KOM", "Pytanie"),
                                     QuestionButtons::YesNoCancel) == Answer::Yes)
        platform::Ui::Get().ShellOpen(pagePath);
}

} // namespace html
