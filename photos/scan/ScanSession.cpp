#include "photos/scan/ScanSession.h"

#include "lang/Lang_admin.h"
#include "photos/PhotoRotation.h"
#include "platform/CommonHelpers.h"
#include "platform/Paths.h"
#include "platform/ProgramGlobals.h"
#include "platform/scanner/ScanHelperProtocol.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scan {
namespace {

void Tell(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

// A message of several lines, each looked up on its own (a language file holds one line a text).
QString Lines(std::initializer_list<const char *> lines) {
    QStringList shown;
    for (const char *line : lines)
        shown << Translate("KOM", QString::fromUtf8(line));
    return shown.join(u'\n');
}

// Which program is missing and where it was looked for; the path below the first line.
QString NoHelperText() {
    QString text =
        Lines({"Nie można skanować: brak programu „#PROGRAM#”, przez który Vellumo obsługuje skanery.",
               "Szukano go w folderze programu: #FOLDER#", "Zainstaluj Vellumo ponownie, aby go przywrócić."});
    text.replace(QStringLiteral("#PROGRAM#"), QString::fromLatin1(platform::scanhelper::ProgramName()));
    text.replace(QStringLiteral("#FOLDER#"), QDir::toNativeSeparators(platform::ProgramFolderPath()));
    return text;
}

QString ScanErrorText() {
    return Translate("KOM", QString::fromUtf8("Wystąpił błąd podczas skanowania dokumentu!"));
}

} // namespace

QString ResultMarker() {
    return QStringLiteral("!@#D##");
}

QString ScanSession::ScanFolder() {
    QString folder = G().TempFolder;
    if (folder.isEmpty())
        folder = platform::TempFolderPath();
    if (platform::EnsurePrivateFolder(folder))
        return platform::WithTrailingSlash(folder);
    return platform::WithTrailingSlash(G().AppDocumentsFolder);
}

QString ScanSession::NewScanPath(const QString &suffix) {
    return ScanFolder() + NewGuidString() + suffix;
}

bool ScanSession::StartScan(const AcquireImage &acquire) {
    // The raw scan is lossless PNG; only the saved copy is JPEG.
    ScanTargetFile = NewScanPath(QStringLiteral(".png"));
    const AcquireResult result = acquire ? acquire(ScanTargetFile) : AcquireResult::NoService;
    switch (result) {
    case AcquireResult::Cancelled:
        QFile::remove(ScanTargetFile);
        return false;
    case AcquireResult::NoService:
        QFile::remove(ScanTargetFile);
        Tell(Lines({"Nie można uruchomić obsługi skanerów (SANE).",
                    "Sprawdź, czy pakiet libsane1 jest zainstalowany."}));
        return false;
    case AcquireResult::NoHelper:
        QFile::remove(ScanTargetFile);
        Tell(NoHelperText());
        return false;
    case AcquireResult::Failed:
        QFile::remove(ScanTargetFile);
        Tell(ScanErrorText());
        return false;
    case AcquireResult::NoDevice:
        QFile::remove(ScanTargetFile);
        Tell(Translate(
            "KOM", QString::fromUtf8("Nie znaleziono skanera: sprawdź, czy jest podłączony i włączony.")));
        return false;
    case AcquireResult::SearchTimedOut:
        QFile::remove(ScanTargetFile);
        Tell(Translate("KOM",
                       QString::fromUtf8("Nie znaleziono skanera: szukanie urządzeń trwało zbyt długo.")));
        return false;
    case AcquireResult::Done:
        break;
    }
    const QString jpeg = NewScanPath(QStringLiteral(".jpeg"));
    // RotateFlipPhotoFile reports success only when the whole scan was read and its JPEG written
    // through the verified replacement, so the raw scan is never deleted before its copy is safe.
    if (!QFileInfo::exists(ScanTargetFile) || !RotateFlipPhotoFile(ScanTargetFile, 0, jpeg)) {
        QFile::remove(ScanTargetFile); // a scan that cannot be read is of no use
        QFile::remove(jpeg);
        Tell(ScanErrorText());
        return false;
    }
    QFile::remove(ScanTargetFile);
    ResultFile = jpeg;
    ResultControlsShown = true;
    return true;
}

bool ScanSession::RotateResult(int operation) {
    if (ResultFile.isEmpty() || ResultFile == ResultMarker() || !QFileInfo::exists(ResultFile))
        return false;
    const QString rotated = NewScanPath(QStringLiteral(".jpeg"));
    if (!RotateFlipPhotoFile(ResultFile, operation, rotated))
        return false;
    QFile::remove(ResultFile);
    ResultFile = rotated;
    return true;
}

bool ScanSession::CanAccept() const {
    return !ResultFile.isEmpty() && ResultFile != ResultMarker() && QFileInfo(ResultFile).isFile();
}

} // namespace scan
