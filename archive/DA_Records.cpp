/*
 * Provides record IDs, attached-file lists, name lookups by ID and the name orderings of the
 * reference lists. Setting an empty ID always yields a fresh GUID. Files are either referenced
 * where they are or copied into the archive folder under a GUID name that keeps the source's
 * extension. Lookups scan a list in order and fall back to a default text or a deleted-entry
 * marker.
 */
#include "archive/DA_Records.h"

#include "archive/DA_Text.h"
#include "platform/CommonHelpers.h"

#include <QFile>

QString GetID(const P_Object &record) {
    return record.ID;
}

QString SetObjectID(P_Object &record, const QString &id) {
    record.ID = id;
    if (record.ID.isEmpty())
        record.ID = NewGuidString();
    return record.ID;
}

// Only an empty a drops the separator; an empty b still gets one, so ("x", "") with " | " gives "x
// | ".
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator) {
    return a.isEmpty() ? b : a + separator + b;
}

void AddDocFile(P_DocFiles &list, const P_DocFile &file) {
    list.Files.append(file);
}

// An index outside the list is ignored.
void DeleteDocFile(P_DocFiles &list, qsizetype index) {
    if (index >= 0 && index < list.Files.size())
        list.Files.removeAt(index);
}

// No separator is inserted between folder and stored name.
QString DocFileFullPath(const P_DocFile &file, const QString &archiveFolder) {
    return archiveFolder + file.StoredName;
}

namespace {
// The extension of the file name in path, dot included; empty when it has none.
QString extensionOf(const QString &path) {
    // Only a dot after the last '/', '\\' or ':' counts: "C:\\a.b\\file" gives an empty text and
    // "doc.tar.gz" gives ".gz".
    qsizetype sep = -1;
    for (QChar c : {QChar('/'), QChar('\\'), QChar(':')})
        sep = std::max(sep, path.lastIndexOf(c));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > sep ? path.mid(dot) : QString();
}
} // namespace

bool AttachDocFile(P_DocFile &file, const QString &path, bool copy, const QString &archiveFolder) {
    if (!copy) {
        file.StoredName = path;
        return true;
    }
    // The GUID name keeps the source's extension.
    const QString name = NewGuidString() + extensionOf(path);
    // QFile::copy refuses an existing target and writes through a temporary file.
    if (!QFile::copy(path, archiveFolder + name))
        return false;
    file.StoredName = name;
    return true;
}

// FIRMA 1 shows the company name; otherwise the text is the surname, a space and the first name,
// passed through TrimBlanks.
QString _DA_Osoba::DisplayName() const {
    if (FIRMA == 1)
        return FIRMA_NAZWA;
    return archive::TrimBlanks(NAZWISKO + QLatin1Char(' ') + IMIE);
}

namespace {
const QString kDeletedEntry = QStringLiteral("~wpis usuniety~");

// Returns the first record with a matching ID. An empty default is replaced by the marker, so
// callers passing QString() get the marker for an unknown ID.
template <class List> QString nameByID(const List &list, const QString &id, const QString &defaultText) {
    for (const auto &record : list.Records)
        if (record.ID == id)
            return record.DisplayName();
    return defaultText.isEmpty() ? kDeletedEntry : defaultText;
}
} // namespace

QString OsobaNameByID(const _DA_Osoby &list, const QString &id, const QString &defaultText) {
    return nameByID(list, id, defaultText);
}
QString ObiektNameByID(const _DA_Obiekty &list, const QString &id, const QString &defaultText) {
    return nameByID(list, id, defaultText);
}
QString KategoriaNameByID(const _DA_Kategorie &list, const QString &id, const QString &defaultText) {
    // An empty category ID gives empty text rather than the marker, unlike the person and object
    // lookups.
    if (id.isEmpty())
        return QString();
    return nameByID(list, id, defaultText);
}

// These orderings compare with case sensitivity, unlike _DA_SortedTexts and SortItems, which
// ignore case.
bool LessByName(const _DA_Kategoria &a, const _DA_Kategoria &b) {
    return archive::CompareCaseSensitive(a.NAZWA, b.NAZWA) < 0;
}
bool LessByName(const _DA_Obiekt &a, const _DA_Obiekt &b) {
    return archive::CompareCaseSensitive(a.NAZWA, b.NAZWA) < 0;
}
bool LessByDisplayName(const _DA_Osoba &a, const _DA_Osoba &b) {
    return archive::CompareCaseSensitive(a.DisplayName(), b.DisplayName()) < 0;
}
