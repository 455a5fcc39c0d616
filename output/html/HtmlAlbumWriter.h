#pragma once
// The HTML album (the export dialog's mode 5): the page R/N.html and beside it the folder
// R/N_files/ with one rendered JPEG per photo and the lightbox unpacked from "fancybox.zip".
// Runs on the export runner's request with the size limits already set on the composer. The
// photos are rendered ahead on worker threads, in bands where the photo allows, while this thread
// writes them in order; the files are the same as when each is rendered on its own.
#include "output/export/ExportProgress.h"
#include "output/export/ExportRequest.h"
#include "output/export/ExportRunner.h"
#include "output/html/HtmlAlbumPage.h"

#include <QString>
#include <QStringList>

namespace composer {
class AlbumPageComposer;
}

namespace html {

class HtmlAlbumWriter {
public:
    // The dialog's "Na zdjęciach": titles stamped on the photos instead of shown in the lightbox.
    bool TitlesOnPhotos = false;
    // The lightbox archive; empty: "fancybox.zip" in the program's folder.
    QString LightboxArchive;
    // Photos rendered ahead on worker threads, within RenderAheadBudget bytes at once.
    bool RenderAhead = true;
    qint64 RenderAheadBudget = photos::kRenderAheadBudget;

    // CreateHtmlAlbum. Checks the name, folder and column count first (a message, nothing
    // written), then that the folders can be written. Photos that cannot be read are left out and
    // named at the end. A file that cannot be written raises platform::FileWriteError, after the
    // photo files and the folder this run made are removed; a missing or unsafe archive raises
    // platform::Exception. The previous page stays until the new one is complete.
    void Write(const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
               exporting::ExportProgress &progress, exporting::ExportOutcome &outcome) const;

    // R/N.html and R/N_files/ for a request.
    static QString PagePath(const exporting::ExportRequest &request);
    static QString FilesFolder(const exporting::ExportRequest &request);

    // An adapter for TFormEksport::HtmlWriter / ExportRunner::HtmlWriter.
    exporting::HtmlAlbumWriter AsExportHook() const;

private:
    QString lightboxArchive() const;
    void writePhotos(const exporting::ExportRequest &request, composer::AlbumPageComposer &composer,
                     exporting::ExportProgress &progress, exporting::ExportOutcome &outcome,
                     const QString &folder, AlbumPageTexts &texts, QStringList &madeFiles) const;
};

} // namespace html
