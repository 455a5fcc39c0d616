#pragma once
// What the user is told about photos that could not be read: those left out of an album, or,
// when none could be read, that no album was made.
#include <QString>
#include <QStringList>

namespace exporting {

// "Tych zdjęć nie udało się wczytać, więc nie ma ich w albumie:" and the photos, one a line.
QString UnreadPhotosMessage(const QStringList &photos);

// "Nie udało się wczytać żadnego zdjęcia, więc album nie został utworzony:" and the photos.
QString NoPhotoReadMessage(const QStringList &photos);

// Whether a run read none of the photos it tried: it writes nothing and leaves any existing
// album as it was.
bool NoPhotoRead(int photosRead, const QStringList &failedPhotos);

} // namespace exporting
