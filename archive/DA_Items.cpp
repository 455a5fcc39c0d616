/*
 * Handles documents and the document list: it parses stored file and ID-list texts into a
 * document, builds its display texts for persons, objects, categories and validity, keeps the
 * issuer and place lists sorted without case duplicates, and orders documents for display. AddItem
 * copies documents into Items and feeds the issuer and place lists. SortItems never moves Items;
 * it rebuilds DisplayIndex as positions into Items. PersonsText and ObjectsText must be built
 * before sorting by columns 3 or 4, because their sort keys read those texts.
 */
#include "archive/DA_Items.h"

#include "archive/DA_Text.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <algorithm>
#include <vector>

// SetObjectID with an empty text assigns a fresh GUID, so every default-constructed document
// already has an ID.
_DA_Item::_DA_Item() {
    Data = platform::FormatShortDate(platform::Clock::Now().date());
    SetObjectID(*this, QString());
}

// Both lists are emptied first, so an empty text leaves a document with no files.
void ParseItemFiles(_DA_Item &document, const QString &text) {
    document.Photos.Files.clear();
    document.Documents.Files.clear();
    if (text.isEmpty())
        return;
    const QStringList t = archive::SplitDelimited(text, QLatin1Char('$'));
    const qsizetype n = t.size();
    // Walks groups of four pieces: marker, then name, description and stored name, each losing its
    // first character through mid(1); a trailing incomplete group still yields an entry with the
    // missing fields empty, while a group with an unknown marker is dropped.
    for (qsizetype i = 0; i < n; i += 4) {
        P_DocFile f;
        if (i + 1 < n)
            f.Name = t.at(i + 1).mid(1);
        if (i + 2 < n)
            f.Description = t.at(i + 2).mid(1);
        if (i + 3 < n)
            f.StoredName = t.at(i + 3).mid(1); // attached where it is, not copied
        if (t.at(i) == QLatin1String("#ZDJ#"))
            AddDocFile(document.Photos, f);
        else if (t.at(i) == QLatin1String("#DOK#"))
            AddDocFile(document.Documents, f);
    }
}

void ParseIdList(_DA_Item &document, int mode, const QString &text) {
    P_ListaID *list = mode == 1 ? &document.Persons : mode == 2 ? &document.Objects : nullptr;
    if (!list)
        return;
    list->Clear();
    if (text.isEmpty())
        return;
    // Tokens are kept only when they have at least two characters before trimming; a kept token is
    // trimmed and then added.
    for (const QString &token : archive::SplitDelimited(text, QLatin1Char(',')))
        if (token.size() >= 2)
            list->Add(archive::TrimBlanks(token));
}

// JoinNonEmpty adds the separator only after a non-empty text. Example: names "A" and "B" give "A
// | B", and an unknown ID contributes the deleted-entry marker.
void BuildLinkTexts(_DA_Item &document, const _DA_Osoby &persons, const _DA_Obiekty &objects) {
    const QString separator = QStringLiteral(" | ");
    document.PersonsText.clear();
    for (const QString &id : document.Persons.IDs)
        document.PersonsText =
            JoinNonEmpty(document.PersonsText, OsobaNameByID(persons, id, QString()), separator);
    document.ObjectsText.clear();
    for (const QString &id : document.Objects.IDs)
        document.ObjectsText =
            JoinNonEmpty(document.ObjectsText, ObiektNameByID(objects, id, QString()), separator);
}

QString CategoriesText(const _DA_Item &document, const _DA_Kategorie &categories, int mode) {
    const QString blank = QStringLiteral(" ");
    const QString k1 = archive::TrimBlanks(KategoriaNameByID(categories, document.Kat1, blank));
    const QString k2 = archive::TrimBlanks(KategoriaNameByID(categories, document.Kat2, blank));
    if (mode == 1)
        return k1;
    if (mode == 2)
        return k2;
    // With both names present they are joined by " | "; otherwise plain concatenation returns
    // whichever is non-empty.
    if (!k1.isEmpty() && !k2.isEmpty())
        return k1 + QStringLiteral(" | ") + k2;
    return k1 + k2;
}

namespace {
QString formatDate(double value, const QString &format) {
    return archive::DateFromDateTimeValue(value).toString(format);
}
} // namespace

QString ValidityText(const _DA_Item &document, int mode) {
    const bool longForm = mode == 1;
    switch (document.WAZNOSC_TYP) {
    case 0:
        return longForm ? QStringLiteral("nie dotyczy") : QStringLiteral("nd.");
    case 1:
        return longForm ? QStringLiteral("ważny bezterminowo") : QStringLiteral("~");
    case 2: {
        // WAZNOSC_DATA is a day count, turned into a date by DateFromDateTimeValue before
        // formatting.
        const QString date = formatDate(document.WAZNOSC_DATA, QStringLiteral("dd-MM-yyyy"));
        return longForm ? QStringLiteral("ważny do dnia: ") + date + QStringLiteral(" r.") : date;
    }
    // Any validity type other than 0, 1 or 2 gives an empty text in both forms.
    default:
        return QString();
    }
}

void _DA_SortedTexts::Add(const QString &text) {
    // First entry not below text; an equal one there means text is already present.
    const auto it =
        std::lower_bound(m_texts.begin(), m_texts.end(), text, [](const QString &a, const QString &b) {
            return archive::CompareCaseInsensitive(a, b) < 0;
        });
    // lower_bound needs m_texts sorted under this same comparison; that holds because Add is the
    // only method that inserts.
    if (it != m_texts.end() && archive::CompareCaseInsensitive(*it, text) == 0)
        return;
    m_texts.insert(it, text);
}

// The list stores a copy, and only the copy receives a new GUID when the ID is empty, so the
// caller must use the returned ID.
QString AddItem(_DA_Items &list, const _DA_Item &document) {
    _DA_Item copy = document;
    SetObjectID(copy, copy.ID);
    list.Items.append(copy);
    list.Issuers.Add(copy.DOK_WYSTAWCA);
    list.Places.Add(copy.DOK_MIEJSCE);
    return copy.ID;
}

void ClearItems(_DA_Items &list) {
    list.Items.clear();
    list.DisplayIndex.clear();
}

qsizetype Count(const _DA_Items &list) {
    return list.Items.size();
}

const _DA_Item *GetItem(const _DA_Items &list, qsizetype index) {
    if (index < 0 || index >= list.Items.size())
        return nullptr;
    return &list.Items.at(index);
}

namespace {
// The sort key of a document, or false when it has none.
bool sortKey(const _DA_Item &d, const _DA_Kategorie &categories, int column, QString &key) {
    const QString blank = QStringLiteral(" ");
    switch (column) {
    case 1:
        key = d.Nazwa;
        return true;
    case 2:
        // Example: categories "A | B" and name "Doc" give "A | B Doc", so documents with equal
        // categories fall back to name order.
        key = CategoriesText(d, categories, 0) + blank + d.Nazwa;
        return true;
    case 3:
        key = d.PersonsText + blank + d.Nazwa;
        return true;
    case 4:
        key = d.ObjectsText + blank + d.Nazwa;
        return true;
    case 5:
        if (d.WAZNOSC_TYP == 0)
            key = QStringLiteral("-");
        else if (d.WAZNOSC_TYP == 1)
            key = QStringLiteral("ZZ");
        else if (d.WAZNOSC_TYP == 2)
            key = formatDate(d.WAZNOSC_DATA, QStringLiteral("yyyy-MM-dd"));
        else
            return false;
        return true;
    default:
        return false;
    }
}
} // namespace

// Documents without a key, because of an unknown column or a validity type outside 0 to 2, get no
// DisplayIndex entry.
void SortItems(_DA_Items &list, const _DA_Kategorie &categories) {
    struct Entry {
        QString key;
        qint32 position;
    };
    std::vector<Entry> entries;
    for (qsizetype i = 0; i < list.Items.size(); ++i) {
        QString key;
        if (sortKey(list.Items.at(i), categories, list.Filtr.SortColumn, key))
            entries.push_back({key, static_cast<qint32>(i)});
    }
    // Equal keys: the later document first, as inserting before equal keys gives.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int c = archive::CompareCaseInsensitive(a.key, b.key);
        return c != 0 ? c < 0 : a.position > b.position;
    });
    // Descending order prepends each entry and reverses the whole sorted sequence, including equal
    // keys. Example: equal keys at positions 0 and 1 sort as 1, 0; ascending gives [1, 0] and
    // descending gives [0, 1].
    list.DisplayIndex.clear();
    for (const Entry &e : entries) {
        if (list.Filtr.Ascending)
            list.DisplayIndex.append(e.position);
        else
            list.DisplayIndex.prepend(e.position);
    }
}
