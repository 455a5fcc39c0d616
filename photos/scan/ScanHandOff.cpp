#include "photos/scan/ScanHandOff.h"

#include "lang/Lang_admin.h"
#include "photos/scan/FormSkanuj.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace scan {
namespace {

bool CopyThroughTemporary(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace

QString KeepScannedFile(const QString &resultFile) {
    platform::Ui &ui = platform::Ui::Get();
    QString path = ui.SaveFile(QStringLiteral("Zapisz zeskanowany dokument do pliku"), G().DocumentsFolder,
                               Translate("KOM", QStringLiteral("Zdjęcia JPEG")) + QStringLiteral(" (*.jpg *.jpeg)"));
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty()) {
        // The default extension; the dialog asked about overwriting only the name as typed.
        path += QStringLiteral(".jpg");
        if (QFileInfo::exists(path)) {
            QString question =
                Translate("KOM", QString::fromUtf8("Plik #FILE# już istnieje.\nCzy chcesz go zamienić?"));
            question.replace(QStringLiteral("#FILE#"), path);
            if (ui.Question(question, Translate("KOM", QStringLiteral("Pytanie")),
                            platform::QuestionButtons::YesNoCancel) != platform::Answer::Yes)
                return {};
        }
    }
    // Choosing the scan itself keeps it where it is.
    const bool sameFile = QFileInfo(path).absoluteFilePath() == QFileInfo(resultFile).absoluteFilePath();
    if (!sameFile && !CopyThroughTemporary(resultFile, path)) {
        ui.Message(Translate("KOM", QString::fromUtf8("Nie można zapisać pliku:")) + path, QString());
        return {};
    }
    return path;
}

QString RunScanCommand(TFormSkanuj &form, const std::function<void(const QString &path)> &appendPhoto) {
    form.ResultFile = ResultMarker();
    if (platform::Ui::Get().ShowModal(&form) != QDialog::Accepted)
        return {};
    if (!form.Session().CanAccept())
        return {};
    const QString kept = KeepScannedFile(form.ResultFile);
    if (kept.isEmpty())
        return {};
    if (appendPhoto)
        appendPhoto(kept);
    return kept;
}

} // namespace scan
