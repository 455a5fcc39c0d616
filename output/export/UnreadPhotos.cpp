#include "output/export/UnreadPhotos.h"

#include "lang/Lang_admin.h"

#include <QDir>

namespace exporting {

namespace {

QString WithPhotos(const QString &text, const QStringList &photos) {
    QStringList lines{text};
    for (const QString &photo : photos)
        lines << QDir::toNativeSeparators(photo);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString UnreadPhotosMessage(const QStringList &photos) {
    return WithPhotos(Translate("KOM", "Tych zdjęć nie udało się wczytać, więc nie ma ich w albumie:"),
                      photos);
}

QString NoPhotoReadMessage(const QStringList &photos) {
    return WithPhotos(
        Translate("KOM", "Nie udało się wczytać żadnego zdjęcia, więc album nie został utworzony:"), photos);
}

bool NoPhotoRead(int photosRead, const QStringList &failedPhotos) {
    return photosRead == 0 && !failedPhotos.isEmpty();
}

} // namespace exporting
