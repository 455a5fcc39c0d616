/*
 * Checks how BuildFilterTree lays out the archive's filter tree: a flat list of nodes that link by
 * parent ID and carry a level, a group and a filter value. expectedTree rebuilds the fixed
 * branches in plain code, placing the caller's already sorted records into them. view flattens the
 * real nodes into NodeView values, so whole trees compare at once and PrintTo shows readable
 * mismatches. The other tests cover AddNode's ID counter, Polish collation, translated labels and
 * what ClearAll keeps.
 */
#include "ArchiveTestSupport.h"
#include "TestSupport.h"
#include "archive/DA_Baza.h"
#include "lang/Lang_admin.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// The defaulted == compares every field, so one differing label, parent or value fails the whole
// comparison.
struct NodeView {
    qint32 id;
    QString label;
    qint32 parent, level, group;
    QString value;
    bool operator==(const NodeView &) const = default;
};
// Found by gtest in this namespace and used to print NodeView values when a comparison fails.
void PrintTo(const NodeView &n, std::ostream *os) {
    *os << "{" << n.id << " '" << n.label.toStdString() << "' parent " << n.parent << " level " << n.level
        << " group " << n.group << " value '" << n.value.toStdString() << "'}";
}
std::vector<NodeView> view(const _DA_KategoryList &list) {
    std::vector<NodeView> out;
    for (const _DA_Kategory &n : list.Nodes)
        out.push_back({n.ID, n.Label, n.ParentID, n.Level, n.Group, n.Value});
    return out;
}
// The source literals are UTF-8. fromUtf8 keeps the Polish letters whatever the default codec is.
QString u(const char *s) {
    return QString::fromUtf8(s);
}

// The fixed nodes around C categories, N persons and M objects (records given in sorted order).
std::vector<NodeView> expectedTree(const std::vector<std::pair<QString, QString>> &categories,
                                   const std::vector<std::pair<QString, QString>> &persons,
                                   const std::vector<std::pair<QString, QString>> &objects) {
    std::vector<NodeView> t;
    // IDs start at 1 and rise in the order the nodes are added, as in a fresh list. add returns
    // the new ID so the branch headers can be used as parents. Group numbers 1–7 match the
    // Filtr.Kind values in the database tests.
    qint32 id = 0;
    const auto add = [&](const QString &label, qint32 parent, qint32 level, qint32 group,
                         const QString &value) {
        t.push_back({++id, label, parent, level, group, value});
        return id;
    };
    // The top two nodes carry "0", branch headers carry "", and "*" and "-" mean any and none.
    add(u("Wszystkie dokumenty"), 0, 1, 1, "0");
    add(u("Ulubione"), 0, 1, 2, "0");
    const qint32 k = add(u("Kategoria"), 0, 1, 3, "");
    add(u("- dowolna kategoria -"), k, 2, 3, "*");
    add(u("- bez kategorii -"), k, 2, 3, "-");
    for (const auto &[label, value] : categories)
        add(label, k, 2, 3, value);
    const qint32 p = add(u("Priorytet"), 0, 1, 4, "");
    add(u("Wysoki"), p, 2, 4, "0");
    add(u("Normalny"), p, 2, 4, "1");
    add(u("Niski"), p, 2, 4, "2");
    const qint32 s = add(u("Osoby"), 0, 1, 5, "");
    add(u("- dowolna osoba -"), s, 2, 5, "*");
    add(u("- bez osoby -"), s, 2, 5, "-");
    for (const auto &[label, value] : persons)
        add(label, s, 2, 5, value);
    const qint32 b = add(u("Obiekty"), 0, 1, 6, "");
    add(u("- dowolny obiekt -"), b, 2, 6, "*");
    add(u("- bez obiektu -"), b, 2, 6, "-");
    for (const auto &[label, value] : objects)
        add(label, b, 2, 6, value);
    const qint32 w = add(u("Ważność"), 0, 1, 7, "");
    const char *validity[] = {"nie dotyczy",
                              "ważne bezterminowo",
                              "czasowe",
                              "czasowe [po dacie ważności]",
                              "czasowe [w dacie ważności]",
                              "czasowe [30 dni do końca]",
                              "czasowe [7 dni do końca]",
                              "czasowe [1 dzień do końca]"};
    // Validity values "0"–"7" are the same strings that ComposeItemsStatement reads for kind 7.
    for (int i = 0; i < 8; ++i)
        add(u(validity[i]), w, 2, 7, QString::number(i));
    return t;
}
} // namespace

// -1 takes NextID. An explicit ID is kept and lifts NextID to ID+1 only when that is higher. For
// example {4,2,-1} stores 4, leaves the counter at 5 for the 2, then gives 5. A repeated ID such
// as the second 1 is stored as it is.
TEST(ArchiveFilterTree, AddNodeNumbering) {
    const auto node = [](qint32 id) { return _DA_Kategory(id, "n", 0, 1, 1, "0"); };
    struct Case {
        std::vector<qint32> ids, stored;
        qint32 next;
    } cases[] = {
        {{-1, -1}, {1, 2}, 3},       {{5, -1}, {5, 6}, 7},
        {{1, 3, -1}, {1, 3, 4}, 5},  {{4, 2, -1}, {4, 2, 5}, 6}, // an ID below the counter leaves it alone
        {{-1, 1, -1}, {1, 1, 2}, 3},
    };
    for (const Case &c : cases) {
        _DA_KategoryList list;
        std::vector<qint32> stored;
        for (qint32 id : c.ids)
            stored.push_back(AddNode(list, node(id)));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(list.NextID, c.next);
        ASSERT_EQ(list.Nodes.size(), qsizetype(c.ids.size()));
        EXPECT_EQ(list.Nodes.back().ID, c.stored.back());
        EXPECT_EQ(list.Nodes.back().ExtraNumber, 0);
        EXPECT_TRUE(list.Nodes.back().ExtraText.isEmpty());
    }
}

// 24 nodes numbered 1–24 leave the counter at 25.
TEST(ArchiveFilterTree, EmptyListsGiveTheFixedNodes) {
    _DA_Baza root;
    BuildFilterTree(root);
    const auto nodes = view(root.FilterTree);
    EXPECT_EQ(nodes, expectedTree({}, {}, {}));
    ASSERT_EQ(nodes.size(), 24u);
    EXPECT_EQ(nodes[5].label, "Priorytet");
    EXPECT_EQ(nodes[9].label, "Osoby");
    EXPECT_EQ(nodes[12].label, "Obiekty");
    EXPECT_EQ(nodes[15].label, u("Ważność"));
    EXPECT_EQ(root.FilterTree.NextID, 25);
}

// Persons are labelled "surname first-name", and a company by its company name. A record with no
// name gets an empty label, which sorts first.
TEST(ArchiveFilterTree, RecordsAreSortedIntoTheirBranches) {
    // Polish letters sort after their base letters (c ć, l ł, o ó, s ś, z ź ż), not by code
    // point and not as accents of the base letter; the case decides only between names that are
    // otherwise equal, lower case first.
    ScopedPolishLocale polish;
    _DA_Baza root;
    root.Kategorie.Add(Category("{K1}", u("Żywność")));
    root.Kategorie.Add(Category("{K2}", u("zdrowie")));
    root.Kategorie.Add(Category("{K3}", u("Źródła dochodu")));
    root.Kategorie.Add(Category("{K4}", u("ćwiczenia")));
    root.Kategorie.Add(Category("{K5}", u("Cła")));
    root.Kategorie.Add(Category("{K6}", u("Auto")));
    root.Kategorie.Add(Category("{K7}", u("łowiectwo")));
    root.Kategorie.Add(Category("{K8}", u("Leki")));
    root.Osoby.Add(Person("{P1}", u("Żak"), u("Ewa")));
    root.Osoby.Add(Person("{P2}", u("Lis"), u("Ola")));
    root.Osoby.Add(Person("{P3}", "", "", 1, u("Łuczak i Syn")));
    root.Osoby.Add(Person("{P0}", "", "")); // no name at all: still a node
    root.Osoby.Add(Person("{P4}", u("Źdźbło"), u("Olga")));
    root.Osoby.Add(Person("{P5}", u("lis"), u("ola")));
    root.Osoby.Add(Person("{P6}", u("Zawada"), u("Jan")));
    root.Osoby.Add(Person("{P7}", u("ćwik"), u("adam")));
    root.Osoby.Add(Person("{P8}", u("Cichy"), u("Łukasz")));
    root.Obiekty.Add(Thing("{O1}", u("Żaglówka")));
    root.Obiekty.Add(Thing("{O2}", u("Ósemka")));
    root.Obiekty.Add(Thing("{O3}", u("Sanki")));
    root.Obiekty.Add(Thing("{O4}", u("Śmigłowiec")));
    root.Obiekty.Add(Thing("{O5}", u("samochód")));
    root.Obiekty.Add(Thing("{O6}", u("Osiedle")));
    BuildFilterTree(root);

    const auto expected = expectedTree({{u("Auto"), "{K6}"},
                                        {u("Cła"), "{K5}"},
                                        {u("ćwiczenia"), "{K4}"},
                                        {u("Leki"), "{K8}"},
                                        {u("łowiectwo"), "{K7}"},
                                        {u("zdrowie"), "{K2}"},
                                        {u("Źródła dochodu"), "{K3}"},
                                        {u("Żywność"), "{K1}"}},
                                       {{"", "{P0}"},
                                        {u("Cichy Łukasz"), "{P8}"},
                                        {u("ćwik adam"), "{P7}"},
                                        {u("lis ola"), "{P5}"},
                                        {u("Lis Ola"), "{P2}"},
                                        {u("Łuczak i Syn"), "{P3}"},
                                        {u("Zawada Jan"), "{P6}"},
                                        {u("Źdźbło Olga"), "{P4}"},
                                        {u("Żak Ewa"), "{P1}"}},
                                       {{u("Osiedle"), "{O6}"},
                                        {u("Ósemka"), "{O2}"},
                                        {u("samochód"), "{O5}"},
                                        {u("Sanki"), "{O3}"},
                                        {u("Śmigłowiec"), "{O4}"},
                                        {u("Żaglówka"), "{O1}"}});
    EXPECT_EQ(view(root.FilterTree), expected);
    EXPECT_EQ(root.FilterTree.Nodes.size(), 24 + 8 + 9 + 6);
    // The lists themselves are left sorted.
    EXPECT_EQ(root.Osoby.Get(0).ID, "{P0}");
    EXPECT_EQ(root.Kategorie.Get(0).ID, "{K6}");
    EXPECT_EQ(root.Obiekty.Get(0).ID, "{O6}");

    // A second build gives the same IDs; the counter stays above them.
    BuildFilterTree(root);
    EXPECT_EQ(view(root.FilterTree), expected);
    // A rebuild numbers from 1 again, so the IDs match; 47 nodes leave the counter at 48.
    EXPECT_EQ(root.FilterTree.NextID, 48);
}

// The file's keys are the labels with a group prefix, and a line ends with CRLF. While scope
// lives, BuildFilterTree takes its labels from lang. nodes[19] is plain "czasowe", which shows the
// key must match the whole label: "czasowe [po dacie ważności]" stays untranslated.
TEST(ArchiveFilterTree, FixedLabelsGoThroughTheLanguageTable) {
    const QString folder = testsupport::TestDir() + "/prog/";
    ASSERT_TRUE(QDir().mkpath(folder + "LANG"));
    QFile f(folder + "LANG/EN.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("KOM_OS_Osoby=People\r\nKOM_KAT_- bez kategorii -=- no category -\r\nKOM_Ulubione=Favourites\r\n"
            "KOM_WAZNOSC_czasowe=limited\r\n");
    f.close();
    LANG_admin lang;
    platform::ProgramObject<LANG_admin>::Scope scope(lang);
    lang.SetLanguage(folder, "EN");

    _DA_Baza root;
    root.Osoby.Add(Person("{P1}", "Osoby", "")); // record names are never translated
    BuildFilterTree(root);
    const auto nodes = view(root.FilterTree);
    EXPECT_EQ(nodes[1].label, "Favourites");
    EXPECT_EQ(nodes[4].label, "- no category -");
    EXPECT_EQ(nodes[9].label, "People");
    EXPECT_EQ(nodes[12].label, "Osoby");
    EXPECT_EQ(nodes[19].label, "limited");
    EXPECT_EQ(nodes[0].label, "Wszystkie dokumenty"); // missing from the file: the Polish text
}

// ClearAll empties the three lists, the documents and the DisplayIndex. It keeps the 27 tree nodes
// (24 plus one per record), the filter, and the issuer and place lists.
TEST(ArchiveFilterTree, ClearAllKeepsTreeFilterAndIssuers) {
    ScopedArchiveRoot scope;
    _DA_Baza &root = scope.root;
    root.Osoby.Add(Person("{P1}", "Nowak", "Anna"));
    root.Obiekty.Add(Thing("{O1}", "Dom"));
    root.Kategorie.Add(Category("{K1}", "Rachunki"));
    BuildFilterTree(root);
    _DA_Item d;
    d.DOK_WYSTAWCA = "Bank";
    d.DOK_MIEJSCE = "Gdańsk";
    AddItem(root.Items, d);
    SortItems(root.Items);
    root.Items.Filtr.Kind = 5;
    root.Items.Filtr.Value = "{P1}";

    ClearAll(root);
    EXPECT_EQ(root.Osoby.Count() + root.Obiekty.Count() + root.Kategorie.Count(), 0);
    EXPECT_EQ(Count(root.Items), 0);
    EXPECT_TRUE(root.Items.DisplayIndex.isEmpty());
    EXPECT_EQ(root.FilterTree.Nodes.size(), 27);
    EXPECT_EQ(root.Items.Issuers.Texts(), QStringList{"Bank"});
    EXPECT_EQ(root.Items.Places.Count(), 1);
    EXPECT_EQ(root.Items.Filtr.Kind, 5);
    EXPECT_EQ(root.Items.Filtr.Value, "{P1}");
}
