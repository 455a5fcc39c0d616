/*
 * Ends the main window's scan command: it shows the scan form, checks that it produced a real
 * file, asks where to keep it, copies it there and hands the kept path to the caller.
 * RunScanCommand puts the marker into ResultFile before showing the form, so a path left from an
 * earlier run cannot satisfy CanAccept. KeepScannedFile returns empty on every cancel or failure.
 * When it does, RunScanCommand stops without calling appendPhoto.
 */
#include "photos/scan/ScanHandOff.h"

#include "lang/Lang_admin.h"
#include "lang/WriteFailure.h"
#include "photos/scan/FormSkanuj.h"
#include "platform/FileWrite.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>

namespace scan {

QString KeepScannedFile(const QString &resultFile) {
    platform::Ui &ui = platform::Ui::Get();
    QString path = ui.SaveFile(QStringLiteral("Zapisz zeskanowany dokument do pliku"), G().DocumentsFolder,
                               Translate("KOM", QStringLiteral("Zdjęcia JPEG")) + QStringLiteral(" (*.jpg *.jpeg)"));
    if (path.isEmpty())
        return {};
    // Only a name with no suffix gets ".jpg". For example, "scan" becomes "scan.jpg", while
    // "scan.png" keeps its own extension.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The default extension; the dialog asked about overwriting only the name as typed.
        path += QStringLiteral(".jpg");
        if (QFileInfo::exists(path)) {
            QString question =
                Translate("KOM", QString::fromUtf8("Plik #FILE# już istnieje.\nCzy chcesz go zamienić?"));
            question.replace(QStringLiteral("#FILE#"), path);
            // Only Yes goes on; No and Cancel both abandon the save.
            if (ui.Question(question, Translate("KOM", QStringLiteral("Pytanie")),
                            platform::QuestionButtons::YesNoCancel) != platform::Answer::Yes)
                return {};
        }
    }
    // Choosing the scan itself keeps it where it is.
    const bool sameFile = QFileInfo(path).absoluteFilePath() == QFileInfo(resultFile).absoluteFilePath();
    // Compares absolute paths, so a relative spelling of the scan's own file still counts as the
    // same file and is not copied onto itself.
    if (!sameFile) {
        try {
            // Throws FileWriteError on failure; the error is caught here and reported against the
            // destination path.
            platform::CopyFileAtomically(resultFile, path);
        } catch (const platform::FileWriteError &e) {
            // The file the user chose, whichever side failed.
            ui.Message(WriteFailureMessage(path, e.ErrorNumber()), QString());
            return {};
        }
    }
    return path;
}

QString RunScanCommand(TFormSkanuj &form, const std::function<void(const QString &path)> &appendPhoto) {
    form.ResultFile = ResultMarker();
    if (platform::Ui::Get().ShowModal(&form) != QDialog::Accepted)
        return {};
    // Acceptance alone is not enough: CanAccept also rejects the marker and a file that is
    // missing.
    if (!form.Session().CanAccept())
        return {};
    const QString kept = KeepScannedFile(form.ResultFile);
    if (kept.isEmpty())
        return {};
    // An empty callback is allowed, and the kept path is still returned.
    if (appendPhoto)
        appendPhoto(kept);
    return kept;
}

} // namespace scan
