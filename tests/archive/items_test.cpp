/*
 * Tests for archive document items: the defaults of a new item, parsing stored file and ID strings
 * into its lists, building the person, object, category and validity texts against an archive
 * root, and adding, looking up, clearing and sorting items. FileView and view flatten file lists
 * so they compare and print as plain values. Doc and Day build items and date values with the same
 * encoding the archive code uses.
 */
#include "ArchiveTestSupport.h"
#include "archive/DA_Items.h"
#include "archive/DA_Text.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Only the three text fields of a file entry, so whole lists compare with == and failures print
// readably.
struct FileView {
    QString name, description, stored;
    bool operator==(const FileView &) const = default;
};
// Copies entries in list order; the vector comparison is positional, so order is part of each
// expectation.
std::vector<FileView> view(const P_DocFiles &files) {
    std::vector<FileView> out;
    for (const P_DocFile &f : files.Files)
        out.push_back({f.Name, f.Description, f.StoredName});
    return out;
}
// gtest finds this by argument lookup and prints a FileView as {name|description|stored} in
// failure messages.
void PrintTo(const FileView &f, std::ostream *os) {
    *os << "{" << f.name.toStdString() << "|" << f.description.toStdString() << "|" << f.stored.toStdString()
        << "}";
}

// Every other field comes from the default constructor, which gives each item a fresh ID.
_DA_Item Doc(const QString &name, int validity = 0, double date = 0) {
    _DA_Item d;
    d.Nazwa = name;
    d.WAZNOSC_TYP = validity;
    d.WAZNOSC_DATA = date;
    return d;
}

double Day(int y, int m, int d) {
    return archive::DateTimeValueFromDate(QDate(y, m, d));
}
} // namespace

TEST(ArchiveItems, NewDocumentDefaults) {
    // The clock and short date format are pinned so the default date text is fixed: 7 March 2026,
    // in dd/mm/yyyy order with '-' as separator, gives "07-03-2026".
    platform::PinnedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
    platform::SetShortDateFormat('-', "dd/mm/yyyy");
    const _DA_Item d;
    EXPECT_EQ(d.Data, "07-03-2026");
    EXPECT_EQ(d.Priorytet, "1");
    EXPECT_EQ(d.Ulubione, 0);
    EXPECT_EQ(d.WAZNOSC_TYP, 0);
    EXPECT_EQ(d.WAZNOSC_DATA, 0.0);
    EXPECT_TRUE(IsBracedGuid(d.ID));
    // A second default item gets a different ID, so each construction makes a new GUID.
    EXPECT_NE(_DA_Item().ID, d.ID);
    EXPECT_EQ(DisplayName(d), "");
}

TEST(ArchiveItems, ParseItemFiles) {
    // Stored text is "$"-delimited: a "#ZDJ#" or "#DOK#" token starts a photo or document group,
    // and the following tokens fill name, description and stored name, each losing its first
    // character (for example "xPhoto" gives "Photo").
    struct Case {
        const char *text;
        std::vector<FileView> photos, documents;
    } cases[] = {
        {"#ZDJ#$xPhoto$xDesc$xABC.jpg", {{"Photo", "Desc", "ABC.jpg"}}, {}},
        {"#DOK#$xa$xb$x/home/u/c.pdf$#ZDJ#$xp$xq$xr", {{"p", "q", "r"}}, {{"a", "b", "/home/u/c.pdf"}}},
        {"#zdj#$xa$xb$xc$#dok#$xa$xb$xc$#XYZ#$xa$xb$xc", {}, {}},              // markers compare exactly
        {"#ZDJ#$xa$xb$xc$#DOK#$xName", {{"a", "b", "c"}}, {{"Name", "", ""}}}, // a short last group
        {"#ZDJ#$\"x$dollar\"$\"x\"\"q\"\"\"$-z.jpg", {{"$dollar", "\"q\"", "z.jpg"}}, {}},
        {"#ZDJ#$$$", {{"", "", ""}}, {}}, // empty tokens lose nothing more
        {"#ZDJ#", {{"", "", ""}}, {}},
        {"", {}, {}},
    };
    for (const Case &c : cases) {
        _DA_Item d;
        // The pre-added photo is absent from every expectation, so ParseItemFiles replaces the
        // lists rather than appending to them.
        AddDocFile(d.Photos, P_DocFile()); // parsing starts from empty lists
        ParseItemFiles(d, QString::fromUtf8(c.text));
        EXPECT_EQ(view(d.Photos), c.photos) << c.text;
        EXPECT_EQ(view(d.Documents), c.documents) << c.text;
    }
}

TEST(ArchiveItems, ParseIdList) {
    _DA_Item d;
    // Tokens are trimmed and only " {B} " survives, as "{B}"; the empty token, "a" and "x" are
    // dropped.
    ParseIdList(d, 1, ",a, {B} ,x");
    EXPECT_EQ(d.Persons.IDs, QStringList{"{B}"});
    ParseIdList(d, 2, "{O1},{O2}");
    EXPECT_EQ(d.Objects.IDs, QStringList({"{O1}", "{O2}"}));
    ParseIdList(d, 3, "{other}"); // no list of that mode
    EXPECT_EQ(d.Persons.IDs, QStringList{"{B}"});
    EXPECT_EQ(d.Objects.IDs, QStringList({"{O1}", "{O2}"}));
    // An empty text leaves the list empty, so each call replaces the list of its mode.
    ParseIdList(d, 1, "");
    EXPECT_EQ(d.Persons.Count(), 0);
    // Quotes keep a comma inside one ID, and the tabs around "{C}" are trimmed.
    ParseIdList(d, 1, "\"{A},{B}\",\t{C}\t");
    EXPECT_EQ(d.Persons.IDs, QStringList({"{A},{B}", "{C}"}));
}

TEST(ArchiveItems, LinkAndCategoryTexts) {
    ScopedArchiveRoot scope;
    scope.root.Osoby.Add(Person("{P1}", "Nowak", "Anna"));
    scope.root.Osoby.Add(Person("{P2}", "", "", 1, "ACME"));
    scope.root.Obiekty.Add(Thing("{O1}", "Dom"));
    scope.root.Kategorie.Add(Category("{K1}", "Rachunki"));
    scope.root.Kategorie.Add(Category("{K2}", " Umowy "));

    _DA_Item d;
    ParseIdList(d, 1, "{P1},{gone},{P2}");
    ParseIdList(d, 2, "{O1}");
    BuildLinkTexts(d);
    // Person names are resolved by ID and joined with " | "; an unknown ID shows "~wpis
    // usuniety~", and a company person shows its company name.
    EXPECT_EQ(d.PersonsText, "Nowak Anna | ~wpis usuniety~ | ACME");
    EXPECT_EQ(d.ObjectsText, "Dom");
    // Rebuilding after the object list is emptied gives empty text, so BuildLinkTexts recomputes
    // each text.
    ParseIdList(d, 2, "");
    BuildLinkTexts(d);
    EXPECT_EQ(d.ObjectsText, "");

    // Mode 0 joins both categories, 1 takes only Kat1 and 2 only Kat2; names are trimmed, and
    // empty or unknown IDs are skipped without the deleted marker.
    struct Case {
        const char *kat1, *kat2;
        int mode;
        const char *expected;
    } cases[] = {
        {"{K1}", "{K2}", 0, "Rachunki | Umowy"},
        {"{K1}", "{K2}", 1, "Rachunki"},
        {"{K1}", "{K2}", 2, "Umowy"},
        {"", "{K2}", 0, "Umowy"},
        {"{K1}", "", 7, "Rachunki"},
        {"{gone}", "{K2}", 0, "Umowy"},
        {"", "", 0, ""},
    };
    for (const Case &c : cases) {
        d.Kat1 = c.kat1;
        d.Kat2 = c.kat2;
        EXPECT_EQ(CategoriesText(d, c.mode), QString(c.expected)) << c.kat1 << c.kat2 << c.mode;
    }
}

TEST(ArchiveItems, ValidityText) {
    const double date = Day(2027, 1, 5) + 0.75; // the time of day does not show
    // Type 0 means not applicable, 1 means no expiry and 2 means a dated expiry. Mode 1 gives the
    // long wording, while modes 0 and 2 give short forms. Types -1 and 7 give empty text in every
    // mode.
    struct Case {
        int type, mode;
        const char *expected;
    } cases[] = {
        {0, 1, "nie dotyczy"},
        {0, 0, "nd."},
        {1, 1, "ważny bezterminowo"},
        {1, 2, "~"},
        {2, 1, "ważny do dnia: 05-01-2027 r."},
        {2, 0, "05-01-2027"},
        {7, 1, ""},
        {7, 0, ""},
        {-1, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidityText(Doc("d", c.type, date), c.mode), QString::fromUtf8(c.expected))
            << c.type << c.mode;
}

TEST(ArchiveItems, AddItemAndLookups) {
    _DA_Items list;
    _DA_Item d = Doc("one");
    // With its ID cleared, AddItem assigns a braced GUID, stores it and returns it.
    d.ID.clear();
    d.DOK_WYSTAWCA = "Urząd";
    d.DOK_MIEJSCE = "Kraków";
    const QString id = AddItem(list, d);
    EXPECT_TRUE(IsBracedGuid(id));
    EXPECT_EQ(list.Items.at(0).ID, id);

    // A non-empty ID is stored as given.
    d.ID = "{KEEP}";
    d.DOK_WYSTAWCA = "URZĄD";
    d.DOK_MIEJSCE = "";
    EXPECT_EQ(AddItem(list, d), "{KEEP}");
    d.DOK_WYSTAWCA = "Bank";
    d.DOK_MIEJSCE = "kraków";
    AddItem(list, d);

    // Issuers and places are kept without case-insensitive duplicates, so the first spelling wins:
    // "URZĄD" folds into "Urząd" and "kraków" into "Kraków". The empty place counts as one entry,
    // and the results come out sorted.
    EXPECT_EQ(list.Issuers.Texts(), QStringList({"Bank", "Urząd"}));
    EXPECT_EQ(list.Places.Texts(), QStringList({"", "Kraków"}));
    // AddItem leaves DisplayIndex alone; only SortItems fills it.
    EXPECT_TRUE(list.DisplayIndex.isEmpty());
    EXPECT_EQ(Count(list), 3);
    // GetItem returns nullptr for any index outside 0 to Count-1.
    EXPECT_EQ(GetItem(list, -1), nullptr);
    EXPECT_EQ(GetItem(list, 3), nullptr);
    ASSERT_NE(GetItem(list, 2), nullptr);
    EXPECT_EQ(GetItem(list, 1)->ID, "{KEEP}");

    // Sorting first means ClearItems must also empty whatever index the sort built.
    SortItems(list);
    ClearItems(list);
    EXPECT_EQ(Count(list), 0);
    EXPECT_TRUE(list.DisplayIndex.isEmpty());
    EXPECT_EQ(list.Issuers.Count(), 2); // issuers and places stay until a full reload
    EXPECT_EQ(list.Places.Count(), 2);
}

TEST(ArchiveItems, SortItems) {
    // Keys compare by the Polish collation ignoring case: Polish letters after their base
    // letters, "Źrebię" equal to "źrebię" (the later document first), blanks before letters.
    ScopedPolishLocale polish;
    // The root supplies the category names that the column-2 keys are built from.
    ScopedArchiveRoot scope;
    scope.root.Kategorie.Add(Category("{K1}", QStringLiteral("Żywność")));
    scope.root.Kategorie.Add(Category("{K2}", QStringLiteral("łowiectwo")));
    _DA_Items list;
    // Kat1 and PersonsText are set directly, and the number after each call is the item's position
    // in list.Items, which the expected orders refer to.
    const auto add = [&](const QString &name, int validity, double date, const QString &kat,
                         const QString &persons) {
        _DA_Item d = Doc(name, validity, date);
        d.Kat1 = kat;
        d.PersonsText = persons;
        AddItem(list, d);
    };
    add(QStringLiteral("źrebię"), 2, Day(2026, 5, 1), "{K1}", QStringLiteral("Łuczak")); // 0
    add(QStringLiteral("Ala"), 1, 0, "", "");                                            // 1
    add(QStringLiteral("Źrebię"), 0, 0, "{K2}", QStringLiteral("lis"));                  // 2
    add(QStringLiteral("Zebra"), 2, Day(2025, 12, 31), "{K2}", "");                      // 3
    add(QStringLiteral("ćma"), 9, 0, "", QStringLiteral("Łuczak"));                      // 4
    add(QStringLiteral("Cytryna"), 0, 0, "{K1}", QStringLiteral("Lis"));                 // 5

    // Column 1 sorts by name, 2 by category then name, 3 by persons text then name, and 5 by
    // validity. For the validity key, type 0 gives "-", type 2 gives the date, type 1 gives "ZZ",
    // and type 9 is left out of the index. Columns 0 and 6 give an empty index.
    struct Case {
        int column;
        bool ascending;
        std::vector<qint32> order;
    } cases[] = {
        {1, true, {1, 5, 4, 3, 2, 0}},  // Ala, Cytryna, ćma, Zebra, Źrebię = źrebię (later first)
        {1, false, {0, 2, 3, 4, 5, 1}}, // the exact reverse
        // " Ala", " ćma", "łowiectwo Zebra", "łowiectwo Źrebię", "Żywność Cytryna", "Żywność źrebię"
        {2, true, {1, 4, 3, 2, 5, 0}},
        // " Ala", " Zebra", "Lis Cytryna", "lis Źrebię", "Łuczak ćma", "Łuczak źrebię"
        {3, true, {1, 3, 5, 2, 4, 0}},
        {5, true, {5, 2, 3, 0, 1}}, // "-" twice (later first), "2025-12-31", "2026-05-01", "ZZ"; 9 has no key
        {5, false, {1, 0, 3, 2, 5}},
        {0, true, {}},
        {6, true, {}},
    };
    for (const Case &c : cases) {
        list.Filtr.SortColumn = c.column;
        list.Filtr.Ascending = c.ascending;
        // Each call rebuilds DisplayIndex from scratch for the current column and direction.
        SortItems(list);
        // Compared as vectors: Qt 6.4's QList<int>::operator== hands memcmp a null pointer when
        // one list is empty and the other only cleared.
        const std::vector<qint32> order(list.DisplayIndex.cbegin(), list.DisplayIndex.cend());
        EXPECT_EQ(order, c.order) << c.column << " " << c.ascending;
    }
}
