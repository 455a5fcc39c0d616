#pragma once
// One run of the export dialog's action button, without the dialog: checks the request, asks
// before replacing files, then writes the PDF album (one document with an optional title page,
// or one document per photo) through the page composer. Messages and questions go through the
// UI driver; progress and the abort request through ExportProgress.
//
// Photos are rendered ahead on worker threads while this thread composes the pages in order;
// the pictures are made by the same code either way, so the file is byte-identical to a run
// without them.
//
// A file that cannot be written (the album, the scratch file, the PDF writer's spool file) ends
// the run with one message naming the file and the reason; nothing half-written stays. The
// album's folder and the scratch file's are tried before any photo is rendered.
//
// Photos that cannot be read (missing, not a picture, cut short or corrupt) are left out and
// named; when none of the photos could be read nothing is written and an existing album stays.
#include "output/export/ExportProgress.h"
#include "output/export/ExportRequest.h"
#include "photos/RenderAhead.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace composer {
class AlbumPageComposer;
struct PreparedPhoto;
} // namespace composer
namespace pdf {
class TPdfDocument;
}
namespace photos {
class RenderAheadScope;
struct RenderRequest;
} // namespace photos

namespace exporting {

struct ExportOutcome {
    bool checksPassed = false;   // the run got past the checks and the questions
    bool aborted = false;        // the user stopped it
    QStringList createdFiles;    // files written, in order
    QStringList failedPhotos;    // photos that could not be rendered (left out)
    int photosPlaced = 0;        // photos that went into the album (its pages, its files)
    int renderedOnRunThread = 0; // pictures this thread had to render itself while rendering ahead
    QString unwrittenFile;       // the file that could not be written, which ended the run
};

// The HTML album writer (mode 5), installed by its own area. It gets the request with the size
// limits already set on the composer.
using HtmlAlbumWriter = std::function<void(const ExportRequest &, composer::AlbumPageComposer &,
                                           ExportProgress &, ExportOutcome &)>;

class ExportRunner {
public:
    ExportRunner(composer::AlbumPageComposer &composer, ExportProgress &progress);

    // Photos rendered ahead on worker threads (off: each photo rendered on this thread when its
    // page is made).
    bool RenderAhead = true;
    // Memory that pictures rendered ahead may take at once.
    qint64 RenderAheadBudget = photos::kRenderAheadBudget;
    // Mode 5; without a writer the HTML mode does nothing. It renders ahead as it chooses, and
    // reports files it cannot write by throwing platform::FileWriteError.
    HtmlAlbumWriter HtmlWriter;

    // RunExport: validates and runs the request's mode.
    ExportOutcome Run(const ExportRequest &request);

    // The document information and protection of every PDF the run writes.
    static void SetPdfDocumentInfo(pdf::TPdfDocument &document, const ExportRequest &request);
    static void SetPdfProtection(pdf::TPdfDocument &document, const ExportRequest &request);

private:
    void runPdf(const ExportRequest &request, ExportOutcome &outcome);
    void runHtml(const ExportRequest &request, ExportOutcome &outcome);
    bool checkPdfRequest(const ExportRequest &request);
    bool confirmOverwrite(const ExportRequest &request);
    // The album's first file and the scratch file can be written now; else the message.
    bool checkWritable(const ExportRequest &request, ExportOutcome &outcome);
    // Photo i could not be prepared: true when the photo itself cannot be rendered; throws
    // platform::FileWriteError when it can and the scratch file could not take it.
    bool photoUnreadable(const ExportRequest &request, int i, composer::PreparedPhoto &photo);
    // The message for a file that could not be written, which ends the run.
    void reportWriteFailure(const QString &path, int errorNumber, ExportOutcome &outcome);
    void createPdfAlbum(const ExportRequest &request, ExportOutcome &outcome);
    void createPdfPerPhoto(const ExportRequest &request, ExportOutcome &outcome);
    void reportFailedPhotos(const ExportOutcome &outcome);
    // The title and description photo i gets, after the common title and the show options.
    QString photoTitle(const ExportRequest &request, int i) const;
    QString photoDescription(const ExportRequest &request, int i) const;
    // The renders of the run's photos in the order its pages ask for them.
    QList<photos::RenderRequest> renderRequests(const ExportRequest &request) const;
    // The request's photos rendering on worker threads, or null when RenderAhead is off.
    std::unique_ptr<photos::RenderAheadScope> startRenderingAhead(const ExportRequest &request);
    // Names, protects, describes and begins one PDF of the run.
    static void beginPdf(pdf::TPdfDocument &document, const QString &path, const ExportRequest &request);

    composer::AlbumPageComposer &m_composer;
    ExportProgress &m_progress;
};

} // namespace exporting
