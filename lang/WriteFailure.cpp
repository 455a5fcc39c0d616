#include "lang/WriteFailure.h"

#include "lang/Lang_admin.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The folders the PDF writer keeps its spool files in: the program's own temporary folder, or
// the system's when that one cannot be made.
bool IsTemporaryFolder(const QString &folder) {
    return folder == platform::WithTrailingSlash(platform::TempFolderPath()) ||
           folder == platform::WithTrailingSlash(QDir::tempPath());
}

// A file that is there and may not be written: what refused the write was the file, not its folder.
bool IsReadOnlyFile(const QString &path, int errorNumber) {
    if ((errorNumber != EACCES && errorNumber != EPERM) || path.endsWith(QLatin1Char('/')))
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(name.constData(), W_OK) != 0;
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
    const QString reason = IsReadOnlyFile(path, errorNumber) ? Translate("KOM", "Plik jest tylko do odczytu.")
                                                              : WriteFailureReason(errorNumber);
    return text + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") + reason;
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
    case EBUSY:
    case ETXTBSY:
        return Translate("KOM", "Plik lub urządzenie jest zajęte przez inny program.");
    case EAGAIN:
    case EINTR:
        return Translate("KOM", "Zapis został przerwany; spróbuj ponownie.");
    case ENOMEM:
        return Translate("KOM", "Brak pamięci.");
    case EMFILE:
    case ENFILE:
        return Translate("KOM", "Otwartych jest zbyt wiele plików.");
    case ELOOP:
        return Translate("KOM", "Ścieżka zawiera zapętlone dowiązania symboliczne.");
    case EEXIST:
        return Translate("KOM", "Plik o tej nazwie już istnieje.");
    case EINVAL:
        return Translate("KOM", "Dysk nie przyjmuje pliku o tej nazwie.");
    case ENXIO:
    case ENODEV:
        return Translate("KOM", "Urządzenie jest niedostępne.");
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case ECONNABORTED:
        return Translate("KOM", "Dysk sieciowy jest niedostępny.");
    case EOPNOTSUPP:
        return Translate("KOM", "Dysk nie obsługuje tego zapisu.");
    case EMLINK:
        return Translate("KOM", "Folder zawiera zbyt wiele plików.");
    case EBADF:
        return Translate("KOM", "Plik został zamknięty przed końcem zapisu.");
    default:
        // No system text: it would come in English.
        return Translate("KOM", "Nieznany błąd systemu") + QStringLiteral(" (") + QString::number(errorNumber) +
               QLatin1Char(')');
    }
}
