/*
 * Runs one export from a request. For the PDF album it validates the name, folder and passwords,
 * probes the target and scratch files for writing, asks before replacing files and checks the size
 * limits. It then composes either one album document or one document per photo, with photos
 * rendered ahead on workers when that is enabled. Finally it tells the user about unread photos,
 * an abort or a write failure. In the HTML mode it only sets the composer's limits and style and
 * hands the run to HtmlWriter. ExportOutcome collects what happened for the caller.
 */
#include "output/export/ExportRunner.h"

#include "lang/Lang_admin.h"
#include "lang/ProductAddress.h"
#include "output/composer/PageComposer.h"
#include "output/export/ExportChecks.h"
#include "output/export/UnreadPhotos.h"
#include "lang/WriteFailure.h"
#include "pdf/document/PdfDoc.h"
#include "photos/JpegRows.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"
#include "photos/PhotoRender.h"
#include "photos/RenderAhead.h"
#include "platform/CodePage.h"
#include "platform/FileWrite.h"
#include "platform/Ui.h"

#include <QFileInfo>

#include <memory>

namespace exporting {

namespace {

using platform::Answer;
using platform::QuestionButtons;

void Tell(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

// Both No and Cancel count as no.
bool AskYes(const QString &text) {
    return platform::Ui::Get().Question(text, Translate("KOM", "Pytanie"), QuestionButtons::YesNoCancel) ==
           Answer::Yes;
}

// The size limits are looked at only once the user agreed to replace the album.
bool SizeLimitsAccepted(const ExportRequest &request) {
    // The limits are checked only when scaling is on: "-" passes as kNoLimit, while an unreadable
    // value parses to -1 and is refused.
    if (request.Pdf.scale && (!SizeLimitAccepted(ParseSizeLimit(request.Pdf.scaleMaxW)) ||
                              !SizeLimitAccepted(ParseSizeLimit(request.Pdf.scaleMaxH)))) {
        Tell(Translate("KOM",
                       "Gdy wybrana została opcja skalowania to wartość w polu Szerokość i Wysokość musi "
                       "być większa niż 200px!"));
        return false;
    }
    return true;
}

// Refuses, naming the field, a password that readers would not open the album with.
bool PasswordsAccepted(const ExportRequest &request) {
    // The owner password is checked first, so when both are bad only its message shows; an empty
    // password passes, since all_of holds over no characters.
    const std::pair<const QString *, const char *> fields[] = {{&request.OwnerPassword, "Hasło właściciela"},
                                                               {&request.UserPassword, "Hasło użytkownika"}};
    for (const auto &[password, caption] : fields) {
        if (PdfPasswordAccepted(*password))
            continue;
        Tell(Translate("KOM",
                       "Pole [#FIELD#] może zawierać tylko drukowalne znaki ASCII: litery bez polskich "
                       "znaków, cyfry, spację i znaki interpunkcyjne. Czytniki PDF nie otworzyłyby "
                       "albumu hasłem z polskimi literami ani innymi znakami spoza ASCII.")
                 .replace(QStringLiteral("#FIELD#"),
                          TranslateFormText(QStringLiteral("FormEksport"), QString::fromUtf8(caption))));
        return false;
    }
    return true;
}

} // namespace

// Protection and the document info are set before BeginDoc starts the document.
void ExportRunner::beginPdf(pdf::TPdfDocument &document, const QString &path, const ExportRequest &request) {
    document.FileName = path;
    document.SetAutoLaunch(false);
    if (request.Protection)
        SetPdfProtection(document, request);
    SetPdfDocumentInfo(document, request);
    document.BeginDoc(false);
}

ExportRunner::ExportRunner(composer::AlbumPageComposer &composer, ExportProgress &progress)
    : m_composer(composer), m_progress(progress) {}

// Any other mode returns an outcome left at its defaults.
ExportOutcome ExportRunner::Run(const ExportRequest &request) {
    ExportOutcome outcome;
    if (request.Mode == ModePdfAlbum)
        runPdf(request, outcome);
    else if (request.Mode == ModeHtmlAlbum)
        runHtml(request, outcome);
    return outcome;
}

bool ExportRunner::checkPdfRequest(const ExportRequest &request) {
    // The checks run in order (file name, folder, then passwords), and only the first failure is
    // reported.
    switch (CheckFileName(request.FileName)) {
    case FileNameCheck::Empty:
        Tell(Translate("KOM", "Wprowadź nazwę pliku PDF!"));
        return false;
    case FileNameCheck::NotAName:
        Tell(Translate("KOM",
                       "Nazwa pliku PDF nie może zawierać znaku \"/\" ani być nazwą \".\" lub \"..\"!"));
        return false;
    case FileNameCheck::Ok:
        break;
    }
    if (request.Folder.trimmed().isEmpty()) {
        Tell(Translate("KOM", "Wskaż folder, w którym ma zostać zapisany album!"));
        return false;
    }
    // The passwords are looked at only when protection is on.
    return !request.Protection || PasswordsAccepted(request);
}

bool ExportRunner::confirmOverwrite(const ExportRequest &request) {
    // Every file the run would replace is asked about, the numbered files of the one-document-
    // per-photo mode each in turn.
    QStringList targets;
    // With 12 photos, name_1.pdf to name_12.pdf are each asked about, including files for photos
    // that later turn out unreadable.
    if (request.SinglePage) {
        for (int n = 1; n <= request.PhotoCount(); ++n)
            targets << PerPhotoPdfPath(request.Folder, request.FileName, n);
    } else {
        targets << AlbumPdfPath(request.Folder, request.FileName);
    }
    const QString question = Translate("KOM", "Plik #FILE# już istnieje.\nCzy chcesz go zamienić?");
    for (const QString &path : targets) {
        // The first refusal ends the run before any file has been written.
        if (QFileInfo::exists(path) && !AskYes(QString(question).replace(QStringLiteral("#FILE#"), path)))
            return false;
    }
    return true;
}

bool ExportRunner::checkWritable(const ExportRequest &request, ExportOutcome &outcome) {
    // A full or read-only disk shows now, not after every photo has been rendered.
    QStringList paths{request.SinglePage ? PerPhotoPdfPath(request.Folder, request.FileName, 1)
                                         : AlbumPdfPath(request.Folder, request.FileName)};
    // An empty scratch path means there is no scratch file to probe.
    if (!ScratchFilePath().isEmpty())
        paths << ScratchFilePath();
    for (const QString &path : paths) {
        if (const int error = platform::ProbeWrite(path)) {
            reportWriteFailure(path, error, outcome);
            return false;
        }
    }
    return true;
}

void ExportRunner::reportWriteFailure(const QString &path, int errorNumber, ExportOutcome &outcome) {
    outcome.unwrittenFile = path;
    Tell(WriteFailureMessage(path, errorNumber));
}

// Returns true when the photo is really unreadable: the render gave no JPEG, or there is no
// scratch file. If the render succeeded but the scratch file still cannot hold its bytes, the
// exception ends the whole run. Otherwise PreparePhoto is tried again and fills photo.
bool ExportRunner::photoUnreadable(const ExportRequest &request, int i, composer::PreparedPhoto &photo) {
    // The renderer gives no reason: the photo is rendered once more without the scratch file.
    const QString photoPath = request.PhotoFiles.at(i);
    const QString description = photoDescription(request, i);
    const photos::EncodedPicture picture =
        m_composer.RenderRequestFor(photoPath, description, request.Pdf.authorPosition).Render();
    const QString scratch = ScratchFilePath();
    if (picture.jpeg.isEmpty() || scratch.isEmpty())
        return true;
    if (const int error = platform::ProbeWrite(scratch, picture.jpeg.size()))
        throw platform::FileWriteError(QStringLiteral("Cannot write the scratch file"), scratch, error);
    // The disk had room again: the photo gets its page after all.
    if (m_composer.PreparePhoto(photoPath, description, request.Pdf.authorPosition, photo))
        return false;
    // A second PreparePhoto failure after the probe succeeded is also reported as a scratch-file
    // write failure.
    throw platform::FileWriteError(QStringLiteral("Cannot write the scratch file"), scratch,
                                   platform::FailedWriteErrno(0, scratch));
}

void ExportRunner::runPdf(const ExportRequest &request, ExportOutcome &outcome) {
    // Each check reports its own problem and stops the run, so a later check is reached only when
    // every earlier one has passed.
    if (!checkPdfRequest(request) || !checkWritable(request, outcome) || !confirmOverwrite(request) ||
        !SizeLimitsAccepted(request))
        return;
    // checksPassed tells the caller that the run got past the checks, whatever happens afterwards.
    outcome.checksPassed = true;
    // Without scaling both sides are unlimited; with scaling, the parsed limits have already
    // passed SizeLimitsAccepted.
    m_composer.MaxPhotoWidth = kNoLimit;
    m_composer.MaxPhotoHeight = kNoLimit;
    if (request.Pdf.scale) {
        m_composer.MaxPhotoWidth = ParseSizeLimit(request.Pdf.scaleMaxW);
        m_composer.MaxPhotoHeight = ParseSizeLimit(request.Pdf.scaleMaxH);
    }
    m_composer.Style = request.Style;

    m_progress.Show(request.PhotoCount());
    // The progress bar is hidden on every way out: a normal end, a write failure, or any other
    // exception, which is rethrown.
    try {
        if (request.SinglePage)
            createPdfPerPhoto(request, outcome);
        else
            createPdfAlbum(request, outcome);
    } catch (const platform::FileWriteError &e) {
        // The document and its spool file are gone, the album file was never replaced.
        m_progress.Hide();
        reportWriteFailure(e.Path(), e.ErrorNumber(), outcome);
        return;
    } catch (...) {
        m_progress.Hide();
        throw;
    }
    m_progress.Hide();

    // When NoPhotoRead holds, its message replaces both the list of failed photos and the offer to
    // open the album.
    if (NoPhotoRead(outcome.photosPlaced, outcome.failedPhotos)) {
        Tell(NoPhotoReadMessage(outcome.failedPhotos));
        return;
    }
    reportFailedPhotos(outcome);
    // The per-photo mode never offers to open the files; it only reports an abort.
    if (request.SinglePage) {
        if (outcome.aborted)
            Tell(Translate("KOM", "Tworzenie albumów zostało przerwane."));
        return;
    }
    if (outcome.createdFiles.isEmpty()) {
        Tell(outcome.aborted ? Translate("KOM", "Tworzenie albumu zostało przerwane.")
                             : Translate("KOM", "Album nie został utworzony."));
        return;
    }
    const QString question =
        outcome.aborted
            ? Translate("KOM", "Tworzenie albumu zostało przerwane. Album zawiera tylko część zdjęć. "
                               "Czy chcesz go uruchomić?")
            : Translate("MF", "Album został utworzony. Czy chcesz go uruchomić?");
    // Only the first created file is opened, which in the album mode is the one album file.
    if (AskYes(question))
        platform::Ui::Get().ShellOpen(outcome.createdFiles.constFirst());
}

void ExportRunner::runHtml(const ExportRequest &request, ExportOutcome &outcome) {
    outcome.checksPassed = true;
    m_progress.Show(request.PhotoCount());
    // No lower bound here; -1 of an unreadable value works as no limit in the renderer.
    m_composer.MaxPhotoWidth = ParseSizeLimit(request.Html.scaleMaxW);
    m_composer.MaxPhotoHeight = ParseSizeLimit(request.Html.scaleMaxH);
    m_composer.Style = request.Style;
    try {
        // Without an HtmlWriter the progress bar is shown and hidden, and nothing is written.
        if (HtmlWriter)
            HtmlWriter(request, m_composer, m_progress, outcome);
    } catch (const platform::FileWriteError &e) {
        m_progress.Hide();
        reportWriteFailure(e.Path(), e.ErrorNumber(), outcome);
        return;
    } catch (...) {
        m_progress.Hide();
        throw;
    }
    m_progress.Hide();
}

QString ExportRunner::photoTitle(const ExportRequest &request, int i) const {
    // With titles off, every photo's title is empty; otherwise a non-empty CommonTitle wins, and
    // value(i) gives an empty string past the list's end.
    if (!request.Pdf.showTitles)
        return {};
    return request.CommonTitle.isEmpty() ? request.PhotoTitles.value(i) : request.CommonTitle;
}

QString ExportRunner::photoDescription(const ExportRequest &request, int i) const {
    return request.Pdf.showDescriptions ? request.PhotoDescriptions.value(i) : QString();
}

QList<photos::RenderRequest> ExportRunner::renderRequests(const ExportRequest &request) const {
    QList<photos::RenderRequest> renders;
    // The title page's photos first (its page comes first), then every photo page's.
    if (request.Pdf.showStartPage && !request.SinglePage) {
        for (int k = 0; k < 3 && k < request.TitlePagePhotos.size(); ++k)
            if (!request.TitlePagePhotos.at(k).isEmpty())
                renders << photos::RenderRequest::ToWidth(request.TitlePagePhotos.at(k),
                                                          composer::kTitlePhotoWidth, false);
    }
    for (int i = 0; i < request.PhotoCount(); ++i)
        renders << m_composer.RenderRequestFor(request.PhotoFiles.at(i), photoDescription(request, i),
                                               request.Pdf.authorPosition);
    return renders;
}

std::unique_ptr<photos::RenderAheadScope> ExportRunner::startRenderingAhead(const ExportRequest &request) {
    // Every photo is rendered on a worker thread, at least one ahead of the page being written;
    // this thread only copies the finished files into the document.
    if (!RenderAhead)
        return nullptr;
    return std::make_unique<photos::RenderAheadScope>(renderRequests(request), 0, RenderAheadBudget);
}

void ExportRunner::createPdfAlbum(const ExportRequest &request, ExportOutcome &outcome) {
    const QString path = AlbumPdfPath(request.Folder, request.FileName);
    const int authorMode = request.Pdf.authorPosition;
    pdf::TPdfDocument document;
    beginPdf(document, path, request);
    // The viewer preferences are read, extended and written back, so the flags already set stay.
    pdf::TPdfViewerPreferences preferences = document.ViewerPreferences();
    preferences.Include(pdf::vpHideWindowUI);
    document.SetViewerPreferences(preferences);

    std::unique_ptr<photos::RenderAheadScope> ahead = startRenderingAhead(request);

    // pages counts composed pages; the first page is the document's current one, so AddPage is
    // called only from the second page on.
    int pages = 0;
    if (request.Pdf.showStartPage) {
        // Cleared first, so the slots past the album's title-page photos stay empty.
        m_composer.TitlePagePhotoPaths = {};
        for (int k = 0; k < 3 && k < request.TitlePagePhotos.size(); ++k)
            m_composer.TitlePagePhotoPaths[static_cast<size_t>(k)] = request.TitlePagePhotos.at(k);
        m_composer.ComposeAlbumPage(true, document, QString(), false, false, request.AlbumName,
                                    request.AlbumDescription, composer::AuthorNone);
        ++pages;
    }
    for (int i = 0; i < request.PhotoCount(); ++i) {
        // An abort is noticed only between photos, never while a page is being composed.
        if (m_progress.AbortRequested()) {
            outcome.aborted = true;
            break;
        }
        // The photo is rendered before its page is added: one that cannot be read is left out
        // and named at the end instead of leaving a blank page.
        composer::PreparedPhoto photo;
        if (m_composer.PreparePhoto(request.PhotoFiles.at(i), photoDescription(request, i), authorMode,
                                    photo) ||
            !photoUnreadable(request, i, photo)) {
            if (pages > 0)
                document.AddPage();
            m_composer.ComposePhotoPage(document, photo, photoTitle(request, i));
            ++pages;
            ++outcome.photosPlaced;
        } else {
            outcome.failedPhotos << request.PhotoFiles.at(i);
        }
        // The position also advances for failed photos, so the bar reaches the photo count.
        m_progress.SetPosition(i + 1);
        m_progress.ProcessEvents();
    }
    if (ahead)
        outcome.renderedOnRunThread = ahead->Ahead().Misses();
    // The render-ahead scope is released before the document is finished or abandoned.
    ahead.reset();
    // Nothing to write, or a title page over no photo: the existing file, if any, stays as it was.
    if (pages == 0 || NoPhotoRead(outcome.photosPlaced, outcome.failedPhotos))
        return;
    // After an abort with at least one photo placed, the partial album is still finished and
    // listed.
    document.EndDoc();
    outcome.createdFiles << path;
}

void ExportRunner::createPdfPerPhoto(const ExportRequest &request, ExportOutcome &outcome) {
    const int authorMode = request.Pdf.authorPosition;
    const std::unique_ptr<photos::RenderAheadScope> ahead = startRenderingAhead(request);
    // Each placed photo gets its own document, begun, composed and ended within its iteration; a
    // failed third photo leaves no name_3.pdf.
    for (int i = 0; i < request.PhotoCount(); ++i) {
        if (m_progress.AbortRequested()) {
            outcome.aborted = true;
            break;
        }
        composer::PreparedPhoto photo;
        if (m_composer.PreparePhoto(request.PhotoFiles.at(i), photoDescription(request, i), authorMode,
                                    photo) ||
            !photoUnreadable(request, i, photo)) {
            // Files are numbered by the photo's place in the album.
            const QString path = PerPhotoPdfPath(request.Folder, request.FileName, i + 1);
            pdf::TPdfDocument document;
            beginPdf(document, path, request);
            m_composer.ComposePhotoPage(document, photo, photoTitle(request, i));
            document.EndDoc();
            outcome.createdFiles << path;
            ++outcome.photosPlaced;
        } else {
            outcome.failedPhotos << request.PhotoFiles.at(i);
        }
        m_progress.SetPosition(i + 1);
        m_progress.ProcessEvents();
    }
    if (ahead)
        outcome.renderedOnRunThread = ahead->Ahead().Misses();
}

void ExportRunner::reportFailedPhotos(const ExportOutcome &outcome) {
    if (outcome.failedPhotos.isEmpty())
        return;
    Tell(UnreadPhotosMessage(outcome.failedPhotos));
}

void ExportRunner::SetPdfDocumentInfo(pdf::TPdfDocument &document, const ExportRequest &request) {
    // The writer keeps Polish letters (it writes such texts as UTF-16).
    document.Title = request.AlbumName;
    // The product name, and its web address when the build names one.
    const QString address = TranslatedProductAddress();
    // The author is the translated product name, followed by a blank and the address only when
    // there is one.
    document.Author =
        Translate("MF", "Vellumo") + (address.isEmpty() ? QString() : QLatin1Char(' ') + address);
    document.Subject.clear();
    document.Keywords.clear();
}

void ExportRunner::SetPdfProtection(pdf::TPdfDocument &document, const ExportRequest &request) {
    document.ActivateProtection = true;
    document.SetCryptKeyType(request.Use128Bit ? pdf::k128 : pdf::k40);
    // The passwords are handed over as system code page bytes; PasswordsAccepted has already
    // limited them to printable ASCII.
    document.OwnerPassword = platform::ToSystemCodePage(request.OwnerPassword);
    document.UserPassword = platform::ToSystemCodePage(request.UserPassword);
    // Printing and content extraction are the two permissions included.
    document.ProtectOptions.Include(pdf::prPrint).Include(pdf::prExtractContent);
}

} // namespace exporting
