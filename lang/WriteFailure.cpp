#include "lang/WriteFailure.h"

#include "lang/Lang_admin.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QDir>

#include <cerrno>

namespace {

// The folders the PDF writer keeps its spool files in: the program's own temporary folder, or
// the system's when that one cannot be made.
bool IsTemporaryFolder(const QString &folder) {
    return folder == platform::WithTrailingSlash(platform::TempFolderPath()) ||
           folder == platform::WithTrailingSlash(QDir::tempPath());
}

} // namespace

QString WriteFailureMessage(const QString &path, int errorNumber) {
    // A folder (ending with "/") is named where no file in it could be made, or where the file
    // is one the user never sees (the PDF writer's spool file).
    QString text = Translate("KOM", "Nie można zapisać pliku:");
    if (path.endsWith(QLatin1Char('/')))
        text = IsTemporaryFolder(path)
                   ? Translate("KOM", "Nie można zapisać pliku w folderze tymczasowym programu:")
                   : Translate("KOM", "Nie można zapisać pliku w folderze:");
    return text + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") +
           WriteFailureReason(errorNumber);
}

QString WriteFailureMessage(const platform::FileWriteError &error) {
    return WriteFailureMessage(error.Path(), error.ErrorNumber());
}

QString WriteFailureReason(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return Translate("KOM", "Brak miejsca na dysku.");
    case EDQUOT:
        return Translate("KOM", "Przekroczony został przydział miejsca na dysku.");
    case EROFS:
        return Translate("KOM", "Dysk jest dostępny tylko do odczytu.");
    case EACCES:
    case EPERM:
        return Translate("KOM", "Brak uprawnień do zapisu w tym folderze.");
    case ENOENT:
        return Translate("KOM", "Folder nie istnieje.");
    case ENOTDIR:
        return Translate("KOM", "Ścieżka folderu prowadzi przez plik, który nie jest folderem.");
    case EISDIR:
        return Translate("KOM", "W miejscu pliku jest folder.");
    case EFBIG:
        return Translate("KOM", "Plik jest za duży dla tego dysku.");
    case ENAMETOOLONG:
        return Translate("KOM", "Nazwa pliku jest za długa.");
    case EIO:
        return Translate("KOM", "Błąd odczytu lub zapisu urządzenia.");
    default:
        return Translate("KOM", "Błąd systemu:") + QLatin1Char(' ') + platform::SystemErrorText(errorNumber) +
               QStringLiteral(" (") + QString::number(errorNumber) + QLatin1Char(')');
    }
}
