/*
 * Binds the archive root held in G().pBaza to the record operations that need its folder or
 * reference lists, numbers filter-tree nodes, and rebuilds the filter tree from the persons,
 * objects and categories. Every root-dependent wrapper goes through ArchiveRoot, which throws
 * while no root is set, so these calls must come after the root exists. BuildFilterTree sorts the
 * three reference lists in place before adding nodes, so the tree's child order follows those
 * sorts and later readers of the lists see the sorted order too.
 */
#include "archive/DA_Baza.h"

#include "lang/Lang_admin.h"
#include "platform/Exception.h"
#include "platform/ProgramGlobals.h"

#include <algorithm>

// Each wrapper resolves the root on every call instead of keeping it, so a replaced G().pBaza is
// seen at once.
_DA_Baza &ArchiveRoot() {
    _DA_Baza *root = G().pBaza;
    if (!root)
        throw platform::Exception(QStringLiteral("The document archive is not available."));
    return *root;
}

QString DocFileFullPath(const P_DocFile &file) {
    return DocFileFullPath(file, ArchiveRoot().ArchiveFolder);
}

bool AttachDocFile(P_DocFile &file, const QString &path, bool copy) {
    // Without a copy the folder plays no part, so no root is needed.
    return AttachDocFile(file, path, copy, copy ? ArchiveRoot().ArchiveFolder : QString());
}

// Uses the root's current persons and objects; an ID missing from them shows as the deleted-entry
// marker, so the reference lists must be loaded before the texts are built.
void BuildLinkTexts(_DA_Item &document) {
    const _DA_Baza &root = ArchiveRoot();
    BuildLinkTexts(document, root.Osoby, root.Obiekty);
}

QString CategoriesText(const _DA_Item &document, int mode) {
    return CategoriesText(document, ArchiveRoot().Kategorie, mode);
}

void SortItems(_DA_Items &list) {
    // Only the categories column reads the root.
    static const _DA_Kategorie noCategories;
    // The conditional evaluates only one branch, so for columns other than 2 ArchiveRoot is never
    // called and sorting works even while no root exists.
    SortItems(list, list.Filtr.SortColumn == 2 ? ArchiveRoot().Kategorie : noCategories);
}

// Example: with NextID 1, adding ID 5 stores 5 and raises NextID to 6, and a later node with ID -1
// then gets 6; an explicit ID below NextID is stored as given and leaves NextID unchanged.
qint32 AddNode(_DA_KategoryList &list, const _DA_Kategory &node) {
    _DA_Kategory copy = node;
    if (copy.ID == -1)
        copy.ID = list.NextID++;
    else if (list.NextID <= copy.ID)
        list.NextID = copy.ID + 1;
    list.Nodes.append(copy);
    return copy.ID;
}

void ClearAll(_DA_Baza &root) {
    ClearItems(root.Items);
    root.Osoby.Clear();
    root.Obiekty.Clear();
    root.Kategorie.Clear();
}

namespace {
// Numbers nodes 1, 2, 3 and so on from its own counter rather than from the list's NextID, so
// AddNode only raises NextID past each ID.
class TreeBuilder {
public:
    explicit TreeBuilder(_DA_KategoryList &list) : m_list(list) {}

    // A node with the next consecutive ID; returns that ID.
    qint32 Add(const QString &label, qint32 parent, qint32 level, qint32 group, const QString &value) {
        return AddNode(m_list, _DA_Kategory(++m_id, label, parent, level, group, value));
    }
    qint32 AddFixed(const char *langGroup, const char *text, qint32 parent, qint32 level, qint32 group,
                    const QString &value) {
        return Add(Translate(QString::fromUtf8(langGroup), QString::fromUtf8(text)), parent, level, group,
                   value);
    }

private:
    _DA_KategoryList &m_list;
    qint32 m_id = 0;
};
} // namespace

void BuildFilterTree(_DA_Baza &root) {
    auto &persons = root.Osoby.Records;
    auto &categories = root.Kategorie.Records;
    auto &objects = root.Obiekty.Records;
    std::sort(persons.begin(), persons.end(),
              [](const _DA_Osoba &a, const _DA_Osoba &b) { return LessByDisplayName(a, b); });
    std::sort(categories.begin(), categories.end(),
              [](const _DA_Kategoria &a, const _DA_Kategoria &b) { return LessByName(a, b); });
    std::sort(objects.begin(), objects.end(),
              [](const _DA_Obiekt &a, const _DA_Obiekt &b) { return LessByName(a, b); });

    // Only Nodes is emptied; NextID keeps its value, and AddNode raises it to at least one past
    // the largest ID added here.
    root.FilterTree.Nodes.clear();
    TreeBuilder t(root.FilterTree);
    const QString none;
    const QString any = QStringLiteral("*");
    const QString without = QStringLiteral("-");

    // Top-level nodes have parent 0 and level 1; the group is the filter Kind the node selects,
    // and the all and favourites nodes carry the value "0".
    t.AddFixed("KOM", "Wszystkie dokumenty", 0, 1, 1, QStringLiteral("0"));
    t.AddFixed("KOM", "Ulubione", 0, 1, 2, QStringLiteral("0"));

    // A group heading has an empty value; its first two children carry "*" and "-", then each
    // category adds a child whose value is its ID, in sorted name order.
    const qint32 k = t.AddFixed("KOM_KAT", "Kategoria", 0, 1, 3, none);
    t.AddFixed("KOM_KAT", "- dowolna kategoria -", k, 2, 3, any);
    t.AddFixed("KOM_KAT", "- bez kategorii -", k, 2, 3, without);
    for (const _DA_Kategoria &c : categories)
        t.Add(c.NAZWA, k, 2, 3, c.ID);

    const qint32 p = t.AddFixed("KOM_PRIO", "Priorytet", 0, 1, 4, none);
    t.AddFixed("KOM_PRIO", "Wysoki", p, 2, 4, QStringLiteral("0"));
    t.AddFixed("KOM_PRIO", "Normalny", p, 2, 4, QStringLiteral("1"));
    t.AddFixed("KOM_PRIO", "Niski", p, 2, 4, QStringLiteral("2"));

    const qint32 s = t.AddFixed("KOM_OS", "Osoby", 0, 1, 5, none);
    t.AddFixed("KOM_OS", "- dowolna osoba -", s, 2, 5, any);
    t.AddFixed("KOM_OS", "- bez osoby -", s, 2, 5, without);
    for (const _DA_Osoba &o : persons)
        t.Add(o.DisplayName(), s, 2, 5, o.ID);

    const qint32 b = t.AddFixed("KOM_OB", "Obiekty", 0, 1, 6, none);
    t.AddFixed("KOM_OB", "- dowolny obiekt -", b, 2, 6, any);
    t.AddFixed("KOM_OB", "- bez obiektu -", b, 2, 6, without);
    for (const _DA_Obiekt &o : objects)
        t.Add(o.DisplayName(), b, 2, 6, o.ID);

    // Headings 1, 2, 3, 4, 6, 8 and 10 produce the counts: 2 + 3 + 4 + 3 + 3 + 9 = 24 fixed nodes.
    const qint32 w = t.AddFixed("KOM_WAZNOSC", "Ważność", 0, 1, 7, none);
    const char *validity[] = {"nie dotyczy",
                              "ważne bezterminowo",
                              "czasowe",
                              "czasowe [po dacie ważności]",
                              "czasowe [w dacie ważności]",
                              "czasowe [30 dni do końca]",
                              "czasowe [7 dni do końca]",
                              "czasowe [1 dzień do końca]"};
    // Each validity child carries its array index as its value, "0" to "7"; the loop count must
    // match the array's eight entries.
    for (int i = 0; i < 8; ++i)
        t.AddFixed("KOM_WAZNOSC", validity[i], w, 2, 7, QString::number(i));
}
