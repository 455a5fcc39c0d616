/*
 * Tests the archive data module TBazaDM and its free helpers against real SQLite files.
 * TestDatabase builds each file through a Qt connection of its own and fills it with bound values.
 * The data module then opens the same file by path, loads it into the G().pBaza root that
 * ScopedArchiveRoot installs, and the tests compare the in-memory lists, the filter tree and the
 * row counts. The clock is pinned, so every validity window is computed from a known day. Several
 * stored values look like SQL or contain LIKE wildcards. The tests check that they come back as
 * plain text and only ever select their own rows.
 */
#include "ArchiveTestSupport.h"
#include "TestSupport.h"
#include "archive/BazaDM.h"
#include "archive/DA_Text.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Matches the PinnedClock date in the fixture and the schema tests. ComposeItemsStatement also
// takes it directly, so the expected parameters and the database filters use the same day.
const QDate kToday(2026, 3, 10);
// The archive's numeric day value, used both when storing WAZNOSC_DATA and when writing the
// expected bound parameters. Whole days can then be compared with the t, t+1, t+7 and t+30
// windows.
double Day(const QDate &d) {
    return archive::DateTimeValueFromDate(d);
}

// Gives the ten extra columns, all five _L names first and then the five _V names. For example i=2
// with half "V" gives "WLPOLE2_V". withTypes adds " text" for CREATE TABLE; without it the plain
// names are split on ", " to check a schema.
QString wlpola(bool withTypes) {
    QStringList cols;
    for (const char *half : {"L", "V"})
        for (int i = 1; i <= 5; ++i)
            cols << QStringLiteral("WLPOLE%1_%2%3").arg(i).arg(half).arg(withTypes ? " text" : "");
    return cols.join(", ");
}

// Each flag removes or adds one part of the schema, to show how the loader behaves on older or
// damaged files. Tests set them with designated initializers, which must follow this declaration
// order.
struct DatabaseOptions {
    bool personExtraColumns = true;
    // Added after the WLPOLE set, if that set is enabled. Combined with personExtraColumns =
    // false, it gives a table that already has one of the ten columns.
    QString personExtraColumnOnly; // a lone extra person column
    bool itemsTable = true;
    bool objectNumberColumn = true;
};

// Builds a test database file through a connection of its own.
class TestDatabase {
public:
    using Options = DatabaseOptions;
    // A static counter gives every instance its own connection name and file, so a fixture
    // database and the data module's own connection can coexist. Opening the SQLite connection
    // creates the file.
    explicit TestDatabase(const Options &o = Options{}) {
        static int counter = 0;
        m_name = QStringLiteral("test-db-%1").arg(++counter);
        path = testsupport::TestDir() + QStringLiteral("/archive-%1.sqlite").arg(counter);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        // DOK_ITEMS mixes column-name case (Nazwa, Data) with upper-case names. WAZNOSC_DATA is
        // the only real column; the dates shown to the user are text.
        if (o.itemsTable)
            exec("create table DOK_ITEMS (ID text, Nazwa text, Data text, Priorytet integer, Kat1 text, Kat2 "
                 "text, "
                 "Ulubione integer, DOTYCZY_OSOBY text, DOTYCZY_OBIEKTY text, DOK_NUMER text, DOK_DATA text, "
                 "DOK_MIEJSCE text, DOK_WYSTAWCA text, WAZNOSC_TYP integer, WAZNOSC_DATA real, TAGI text, "
                 "WL_UWAGI text, " +
                 wlpola(true) + ", DOKUMENTY text, ZDJECIE_DOM text)");
        // Kept as a string so the optional columns can be appended before the closing parenthesis
        // at the end.
        QString persons =
            "create table DOK_OSOBY (ID text, IMIE text, NAZWISKO text, FIRMA integer, FIRMA_NAZWA "
            "text, ADRES text, MAIL text, WWW text, TELEFON text, NOTATKI text, OPIS text, ZDJECIE text";
        if (o.personExtraColumns)
            persons += ", " + wlpola(true);
        if (!o.personExtraColumnOnly.isEmpty())
            persons += ", " + o.personExtraColumnOnly + " text";
        exec(persons + ")");
        // The NUMER_IDENT column carries its own trailing comma inside %1, so leaving it out still
        // gives valid SQL.
        exec(QString("create table DOK_OBIEKTY (ID text, NAZWA text, TYP text, ADRES text, NOTATKI text, %1 "
                     "ZDJECIE text)")
                 .arg(o.objectNumberColumn ? "NUMER_IDENT text," : ""));
        exec("create table DOK_KATEGORIE (ID text, NAZWA text, SLOWA_KLUCZOWE text, STATUS integer)");
    }
    // The handle from database(name, false) is a temporary, so it is gone before removeDatabase
    // runs. Qt warns when a connection is removed while a QSqlDatabase for it still exists.
    ~TestDatabase() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Uses a non-fatal check, so a failing statement reports its error and its SQL while the rest
    // of the setup goes on.
    void exec(const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }
    // Column names come from the test's own code; every value is bound.
    void insert(const QString &table, const QList<std::pair<QString, QVariant>> &values) {
        // Builds the column list and one "?" per value. For example, ID and NAZWA into
        // DOK_KATEGORIE gives "insert into DOK_KATEGORIE (ID,NAZWA) values (?,?)". A QVariant()
        // binds SQL NULL, and a column left out also stays NULL; fillArchive relies on both.
        QStringList names, marks;
        for (const auto &v : values) {
            names << v.first;
            marks << "?";
        }
        QSqlQuery q(QSqlDatabase::database(m_name));
        // ASSERT here ends only this helper, not the calling test. The failure is still recorded.
        ASSERT_TRUE(q.prepare(
            QString("insert into %1 (%2) values (%3)").arg(table, names.join(","), marks.join(","))));
        for (const auto &v : values)
            q.addBindValue(v.second);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Reads the field names the driver reports for the table. A table that does not exist gives an
    // empty list.
    QStringList columns(const QString &table) {
        QStringList out;
        const QSqlRecord r = QSqlDatabase::database(m_name).record(table);
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i);
        return out;
    }
    // Returns -1 when the count query fails, so a dropped table cannot pass for an empty one.
    int rows(const QString &table) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec("select count(*) from " + table) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Handed to TBazaDM::OpenDatabase, which opens the file through its own connection.
    QString path;

private:
    QString m_name;
};

// A DOKUMENTY value whose fields hold SQL text, quotes and a "$" inside a quoted name.
// FullReloadFillsEverything expects exactly one photo and one document from it, with those
// characters kept.
const QString kHostileDocuments = QStringLiteral(
    "#ZDJ#$x'; DROP TABLE DOK_ITEMS; --$x\"quoted\" desc$-/photos/o'brien.jpg$#DOK#$\"xa$b\"$x$x");

// The archive the load tests use: two categories, two persons, one object, five documents.
void fillArchive(TestDatabase &db) {
    // K2 is inserted before K1, so reading Rachunki at index 0 later shows the list was sorted by
    // name. K1's NULL STATUS must load as 0.
    db.insert("DOK_KATEGORIE",
              {{"ID", "{K2}"}, {"NAZWA", "Umowy"}, {"SLOWA_KLUCZOWE", "najem"}, {"STATUS", 3}});
    db.insert("DOK_KATEGORIE", {{"ID", "{K1}"}, {"NAZWA", "Rachunki"}, {"STATUS", QVariant()}});
    // OPIS values b, a, c give the database order of the persons. Anna also carries two extra
    // WLPOLE values, which the full reload must read.
    db.insert("DOK_OSOBY", {{"ID", "{P1}"},
                            {"IMIE", "Anna"},
                            {"NAZWISKO", "Nowak"},
                            {"FIRMA", 0},
                            {"OPIS", "b"},
                            {"MAIL", "anna@example.org"},
                            {"WLPOLE2_L", "PESEL"},
                            {"WLPOLE5_V", "v5"},
                            {"ZDJECIE", "a.jpg"}});
    // A company record whose name holds a quote, "$", a comma, a semicolon and "--". Item A's
    // PersonsText must show it unchanged.
    db.insert("DOK_OSOBY",
              {{"ID", "{P2}"}, {"FIRMA", 1}, {"FIRMA_NAZWA", "Firma 'Cudzysłów' $ , ; --"}, {"OPIS", "a"}});
    // A NULL ID. The loader gives this person a braced GUID, and its display name "Bez ID" sorts
    // first.
    db.insert("DOK_OSOBY", {{"ID", QVariant()}, {"NAZWISKO", "Bez ID"}, {"OPIS", "c"}});
    // Carries NUMER_IDENT, the column that the schema test removes to make LoadObiekty fail.
    db.insert("DOK_OBIEKTY", {{"ID", "{O1}"},
                              {"NAZWA", "Dom"},
                              {"TYP", "budynek"},
                              {"ADRES", "ul. Długa 1"},
                              {"NOTATKI", "n"},
                              {"NUMER_IDENT", "KW-1"},
                              {"ZDJECIE", "dom.jpg"}});

    // Item A: a favourite with priority 0 and category K1. Its validity date is noon on 1 March,
    // so the "3" (past date) window selects only A, while ValidityText still shows just
    // "01-03-2026". Kat2 is an empty string, not NULL, because the category filters test length().
    db.insert("DOK_ITEMS", {{"ID", "{A}"},
                            {"Nazwa", "Rachunek O'Brien"},
                            {"Data", "01-03-2026"},
                            {"Priorytet", 0},
                            {"Kat1", "{K1}"},
                            {"Kat2", ""},
                            {"Ulubione", 1},
                            {"DOTYCZY_OSOBY", "{P1},{P2}"},
                            {"DOK_NUMER", "F/1"},
                            {"DOK_DATA", "28-02-2026"},
                            {"DOK_MIEJSCE", "Kraków"},
                            {"DOK_WYSTAWCA", "Elektrownia"},
                            {"WAZNOSC_TYP", 2},
                            {"WAZNOSC_DATA", Day(QDate(2026, 3, 1)) + 0.5},
                            {"TAGI", "prąd"},
                            {"WL_UWAGI", "uwagi"},
                            {"WLPOLE1_L", "l1"},
                            {"WLPOLE5_V", "v5"},
                            {"DOKUMENTY", "#ZDJ#$xSkan$xStrona 1$x{S}.jpg"},
                            {"ZDJECIE_DOM", "{S}.jpg"}});
    // Item B: validity date 25 March, 15 days after kToday. It falls in the 30-day window but not
    // the 7-day one. Its place "kraków" is expected to merge with A's "Kraków" in Places, leaving
    // one entry. It has no persons (NULL), so B matches the "-" person filter.
    db.insert("DOK_ITEMS", {{"ID", "{B}"},
                            {"Nazwa", "Umowa najmu"},
                            {"Priorytet", 1},
                            {"Kat1", ""},
                            {"Kat2", "{K2}"},
                            {"Ulubione", 0},
                            {"DOTYCZY_OBIEKTY", "{O1}"},
                            {"DOK_MIEJSCE", "kraków"},
                            {"DOK_WYSTAWCA", "Jan"},
                            {"WAZNOSC_TYP", 2},
                            {"WAZNOSC_DATA", Day(QDate(2026, 3, 25))}});
    // Item C has a NULL priority. It reads as "0" in memory, yet the priority "0" filter returns
    // only A, because NULL never equals 0 in SQL. Its objects list has a space after the comma and
    // an unknown ID, which is shown as "~wpis usuniety~". It is valid until tomorrow, t+1, the
    // edge of the 1-day window.
    db.insert("DOK_ITEMS", {{"ID", "{C}"},
                            {"Nazwa", "Polisa"},
                            {"Priorytet", QVariant()},
                            {"Kat1", ""},
                            {"Kat2", ""},
                            {"DOTYCZY_OSOBY", "{P2}"},
                            {"DOTYCZY_OBIEKTY", "{O1}, {gone}"},
                            {"WAZNOSC_TYP", 2},
                            {"WAZNOSC_DATA", Day(QDate(2026, 3, 11))}});
    // Item D's person list is literally "{P%}". The person filter "{P%}" must select only D, which
    // shows the "%" is escaped, not treated as a wildcard. Issuer "jan" merges with B's "Jan".
    // Type 1 with a NULL date loads WAZNOSC_DATA as 0.0.
    db.insert("DOK_ITEMS", {{"ID", "{D}"},
                            {"Nazwa", "x' OR '1'='1"},
                            {"Priorytet", 2},
                            {"Kat1", "{K1}"},
                            {"Kat2", "{K2}"},
                            {"DOTYCZY_OSOBY", "{P%}"},
                            {"DOK_NUMER", "'; DROP TABLE DOK_ITEMS; --"},
                            {"DOK_WYSTAWCA", "jan"},
                            {"WAZNOSC_TYP", 1},
                            {"WAZNOSC_DATA", QVariant()},
                            {"TAGI", "a\"b'c\\d%e_f"},
                            {"DOKUMENTY", kHostileDocuments}});
    // Item E has no relations and validity type 0. Its name starts with "100%", so the name
    // pattern "100%" can match it and nothing else.
    db.insert("DOK_ITEMS", {{"ID", "{E}"},
                            {"Nazwa", "100% pewne_dane"},
                            {"Priorytet", 1},
                            {"Kat1", ""},
                            {"Kat2", ""},
                            {"WAZNOSC_TYP", 0}});
}

// Sorted, so the comparisons depend on neither the load order nor the DisplayIndex.
QStringList loadedIds(const _DA_Items &items) {
    QStringList ids;
    for (const _DA_Item &d : items.Items)
        ids << d.ID;
    ids.sort();
    return ids;
}

// Members are built in declaration order. The clock and the root scope exist before dm is
// constructed, and dm is destroyed first, before the root is restored. SetUp runs after all
// members exist, so the file is filled before any test calls OpenDatabase.
class ArchiveDatabase : public ::testing::Test {
protected:
    void SetUp() override { fillArchive(db); }

    platform::PinnedClock clock{QDateTime(kToday, QTime(15, 30))};
    ScopedArchiveRoot scope;
    _DA_Baza &root = scope.root;
    TestDatabase db;
    TBazaDM dm;
};

} // namespace

// A data module that has never opened a database keeps a closed, unnamed connection. Every query
// helper fails softly: RunSQL returns false and FillListFromQuery still empties the list it is
// given. OpenDatabase must not let SQLite create the missing file.
TEST(ArchiveDataModule, ProgramConnectionStaysClosed) {
    ScopedArchiveRoot scope;
    TBazaDM dm;
    EXPECT_FALSE(dm.ADOConnection().isOpen());
    EXPECT_TRUE(dm.ADOConnection().databaseName().isEmpty());
    EXPECT_FALSE(dm.RunSQL("select 1", true));
    EXPECT_FALSE(dm.OpenDatabase(testsupport::TestDir() + "/missing.sqlite")); // never creates a file
    EXPECT_FALSE(QFile::exists(testsupport::TestDir() + "/missing.sqlite"));
    QStringList list{"old"};
    dm.FillListFromQuery(list, "select 1");
    EXPECT_TRUE(list.isEmpty());

    // A full reload without a database: empty lists and the 24 fixed filter nodes.
    EXPECT_TRUE(dm.LoadItems(true));
    EXPECT_EQ(scope.root.Osoby.Count() + scope.root.Obiekty.Count() + scope.root.Kategorie.Count(), 0);
    // 24 is the count of the fixed nodes: 2 top entries, 3 for categories, 4 for priority, 3 each
    // for persons and objects, and 9 for validity.
    EXPECT_EQ(scope.root.FilterTree.Nodes.size(), 24);
    EXPECT_EQ(Count(scope.root.Items), 0);
}

// "*" turns into "%" and, when wildcards are on, one "%" is appended. An existing "%" is kept as
// it is, so "a*c%" gives "a%c%". Quotes are doubled for the literal form. LikePatternValue gives
// the same text unquoted, for binding.
TEST(ArchiveDataModule, LikePattern) {
    struct Case {
        const char *text;
        bool wildcards;
        const char *quoted;
    } cases[] = {
        {"abc", true, "'abc%'"},
        {"*abc", true, "'%abc%'"},
        {"a*c%", true, "'a%c%'"},
        {"it's", true, "'it''s%'"},
        {"a*", false, "'a*'"},
        {"", true, "'%'"},
        {"x' OR '1'='1", false, "'x'' OR ''1''=''1'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBazaDM::LikePattern(c.text, c.wildcards), QString(c.quoted)) << c.text;
    EXPECT_EQ(TBazaDM::LikePatternValue("it's*", true), "it's%");
}

// The scripted answers are used in order and map Yes→1, No→2 and Cancel→0. The question is shown
// with the caption "Pytanie?".
TEST(ArchiveDataModule, AskYesNo) {
    platform::ScopedScriptedUi ui;
    ui->AnswerQuestion(platform::Answer::Yes);
    ui->AnswerQuestion(platform::Answer::No);
    ui->AnswerQuestion(platform::Answer::Cancel);
    TBazaDM dm;
    EXPECT_EQ(dm.AskYesNo("Usunąć?"), 1);
    EXPECT_EQ(dm.AskYesNo("Usunąć?"), 2);
    EXPECT_EQ(dm.AskYesNo("Usunąć?"), 0);
    ASSERT_EQ(ui->History().size(), 3u);
    EXPECT_EQ(ui->History()[0].caption, "Pytanie?");
    EXPECT_EQ(ui->History()[0].text, QString::fromUtf8("Usunąć?"));
}

// The clause text is compared exactly, doubled spaces included, so any change in the composer's
// whitespace fails here. User values are always in the parameter list, never in the SQL. Kind 5
// escapes "_", "%" and "\" with a backslash and wraps the value in "%". Kind 7 windows run from t
// to t+30 ("5"), t+7 ("6") or t+1 ("7"). "05" counts as 5, "8" adds nothing, and "x" throws.
TEST(ArchiveDataModule, ComposeItemsStatement) {
    const QString base = "select * from DOK_ITEMS where 1=1 ";
    const double t = Day(kToday);
    struct Case {
        int kind;
        const char *value, *pattern;
        QString clause;
        QVariantList params;
    } cases[] = {
        {1, "x", "", "", {}},
        {2, "", "", " and Ulubione=1 ", {}},
        {2, "", "x", " and Ulubione=1  and  Nazwa like ?", {"x%"}},
        {3, "-", "", " and  length(Kat1)=0 and length(Kat2)=0 ", {}},
        {3, "*", "", " and  ( length(Kat1)>0 or length(Kat2)>0) ", {}},
        {3, "{K'1}", "", " and ( Kat1= ? or  Kat2= ?) ", {"{K'1}", "{K'1}"}},
        {3, "", "", "", {}},
        {4, "1' or '1'='1", "", " and  Priorytet= ?", {"1' or '1'='1"}},
        {5, "-", "", " and  DOTYCZY_OSOBY is NULL ", {}},
        {5, "*", "", " and  DOTYCZY_OSOBY is NOT NULL ", {}},
        {5, "{P_1%}\\", "", " and  DOTYCZY_OSOBY like ? escape '\\'", {"%{P\\_1\\%}\\\\%"}},
        {6, "-", "", " and  DOTYCZY_OBIEKTY is NULL ", {}},
        {6, "{O1}", "", " and  DOTYCZY_OBIEKTY like ? escape '\\'", {"%{O1}%"}},
        {6, "", "", "", {}},
        {7, "0", "", " and  WAZNOSC_TYP=0 ", {}},
        {7, "2", "", " and  WAZNOSC_TYP=2 ", {}},
        {7, "3", "", " and  WAZNOSC_TYP=2 and WAZNOSC_DATA <?", {t}},
        {7, "4", "", " and  WAZNOSC_TYP=2 and WAZNOSC_DATA >=?", {t}},
        {7, "5", "", " and  WAZNOSC_TYP=2 and  WAZNOSC_DATA <=? and WAZNOSC_DATA >=?", {t + 30, t}},
        {7, "05", "", " and  WAZNOSC_TYP=2 and  WAZNOSC_DATA <=? and WAZNOSC_DATA >=?", {t + 30, t}},
        {7, "6", "", " and  WAZNOSC_TYP=2 and  WAZNOSC_DATA <=? and WAZNOSC_DATA >=?", {t + 7, t}},
        {7,
         "7",
         "*a'b",
         " and  WAZNOSC_TYP=2 and  WAZNOSC_DATA <=? and WAZNOSC_DATA >=? and  Nazwa like ?",
         {t + 1, t, "%a'b%"}},
        {7, "00", "", "", {}},
        {7, "8", "", "", {}},
        {9, "x", "", "", {}},
    };
    for (const Case &c : cases) {
        _DA_Filtr f;
        f.Kind = c.kind;
        f.Value = c.value;
        f.NamePattern = c.pattern;
        const SqlStatement s = ComposeItemsStatement(f, kToday);
        EXPECT_EQ(s.Sql, base + c.clause) << c.kind << " " << c.value;
        EXPECT_EQ(s.Params, c.params) << c.kind << " " << c.value;
    }
    _DA_Filtr f;
    f.Kind = 7;
    f.Value = "x";
    EXPECT_THROW(ComposeItemsStatement(f, kToday), platform::Exception);
}

// Indexes into Items follow the insertion order of fillArchive, so at(0) is A, at(2) is C and
// at(3) is D.
TEST_F(ArchiveDatabase, FullReloadFillsEverything) {
    ASSERT_TRUE(dm.OpenDatabase(db.path));
    ASSERT_TRUE(dm.LoadItems(true));

    // Persons in the database's order (by OPIS); one without an ID gets a GUID.
    ASSERT_EQ(root.Osoby.Count(), 3);
    // The filter tree sorted them by display name.
    const _DA_Osoba *anna = nullptr;
    for (const _DA_Osoba &o : root.Osoby.Records)
        if (o.ID == "{P1}")
            anna = &o;
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->IMIE, "Anna");
    EXPECT_EQ(anna->MAIL, "anna@example.org");
    EXPECT_EQ(anna->WLPOLE2_L, "PESEL");
    EXPECT_EQ(anna->WLPOLE5_V, "v5");
    EXPECT_EQ(anna->ZDJECIE, "a.jpg");
    // The tree build sorts the person list in place by display name, so "Bez ID" comes before the
    // company name and "Nowak Anna".
    EXPECT_EQ(root.Osoby.Get(0).DisplayName(), "Bez ID");
    EXPECT_TRUE(IsBracedGuid(root.Osoby.Get(0).ID));

    ASSERT_EQ(root.Obiekty.Count(), 1);
    const _DA_Obiekt &dom = root.Obiekty.Get(0);
    EXPECT_EQ(dom.NAZWA, "Dom");
    EXPECT_EQ(dom.TYP, "budynek");
    EXPECT_EQ(dom.ADRES, QString::fromUtf8("ul. Długa 1"));
    EXPECT_EQ(dom.NUMER_IDENT, "KW-1");
    EXPECT_EQ(dom.ZDJECIE, "dom.jpg");

    ASSERT_EQ(root.Kategorie.Count(), 2);
    EXPECT_EQ(root.Kategorie.Get(0).NAZWA, "Rachunki");
    EXPECT_EQ(root.Kategorie.Get(0).STATUS, 0); // NULL reads as 0
    EXPECT_EQ(root.Kategorie.Get(1).SLOWA_KLUCZOWE, "najem");
    EXPECT_EQ(root.Kategorie.Get(1).STATUS, 3);

    // 24 fixed nodes plus 2 categories, 3 persons and 1 object.
    EXPECT_EQ(root.FilterTree.Nodes.size(), 24 + 2 + 3 + 1);
    // C and E have no place and no issuer, which gives the empty entries. The lower-case "kraków"
    // and "jan" merged with the spellings loaded first.
    EXPECT_EQ(root.Items.Places.Texts(), QStringList({"", "Kraków"}));
    EXPECT_EQ(root.Items.Issuers.Texts(), QStringList({"", "Elektrownia", "Jan"}));

    ASSERT_EQ(loadedIds(root.Items), QStringList({"{A}", "{B}", "{C}", "{D}", "{E}"}));
    EXPECT_TRUE(root.Items.DisplayIndex.isEmpty());
    const _DA_Item &a = root.Items.Items.at(0);
    EXPECT_EQ(a.Nazwa, "Rachunek O'Brien");
    EXPECT_EQ(a.Data, "01-03-2026");
    EXPECT_EQ(a.Priorytet, "0");
    EXPECT_EQ(a.Kat1, "{K1}");
    EXPECT_EQ(a.Ulubione, 1);
    EXPECT_EQ(a.Persons.IDs, QStringList({"{P1}", "{P2}"}));
    EXPECT_EQ(a.PersonsText, QString::fromUtf8("Nowak Anna | Firma 'Cudzysłów' $ , ; --"));
    EXPECT_EQ(a.ObjectsText, "");
    EXPECT_EQ(a.DOK_NUMER, "F/1");
    EXPECT_EQ(a.DOK_DATA, "28-02-2026");
    EXPECT_EQ(a.DOK_WYSTAWCA, "Elektrownia");
    EXPECT_EQ(a.WAZNOSC_TYP, 2);
    EXPECT_DOUBLE_EQ(a.WAZNOSC_DATA, Day(QDate(2026, 3, 1)) + 0.5);
    EXPECT_EQ(ValidityText(a, 0), "01-03-2026");
    EXPECT_EQ(a.TAGI, QString::fromUtf8("prąd"));
    EXPECT_EQ(a.WL_UWAGI, "uwagi");
    EXPECT_EQ(a.WLPOLE1_L, "l1");
    EXPECT_EQ(a.WLPOLE5_V, "v5");
    ASSERT_EQ(a.Photos.Count(), 1);
    EXPECT_EQ(a.Photos.Get(0).Name, "Skan");
    EXPECT_EQ(a.Photos.Get(0).StoredName, "{S}.jpg");
    EXPECT_EQ(a.ZDJECIE, "{S}.jpg");
    // Kat2 is empty, so only K1's name appears.
    EXPECT_EQ(CategoriesText(a, 0), "Rachunki");

    const _DA_Item &c = root.Items.Items.at(2);
    EXPECT_EQ(c.Priorytet, "0"); // NULL
    EXPECT_EQ(c.ObjectsText, "Dom | ~wpis usuniety~");
    const _DA_Item &d = root.Items.Items.at(3);
    EXPECT_EQ(d.WAZNOSC_DATA, 0.0); // NULL
    EXPECT_EQ(d.Nazwa, "x' OR '1'='1");
    EXPECT_EQ(d.DOK_NUMER, "'; DROP TABLE DOK_ITEMS; --");
    EXPECT_EQ(d.TAGI, "a\"b'c\\d%e_f");
    ASSERT_EQ(d.Photos.Count(), 1);
    EXPECT_EQ(d.Photos.Get(0).Name, "'; DROP TABLE DOK_ITEMS; --");
    EXPECT_EQ(d.Photos.Get(0).Description, "\"quoted\" desc");
    EXPECT_EQ(d.Photos.Get(0).StoredName, "/photos/o'brien.jpg");
    ASSERT_EQ(d.Documents.Count(), 1);
    EXPECT_EQ(d.Documents.Get(0).Name, "a$b");

    // DisplayIndex stays empty until SortItems fills it with one entry per item.
    root.Items.Filtr.SortColumn = 1;
    SortItems(root.Items);
    EXPECT_EQ(root.Items.DisplayIndex.size(), 5);
}

// Each case sets root.Items.Filtr and reloads without full, so only the SQL filter decides which
// IDs come back. Cases with SQL-like values must select nothing, and the table still has 5 rows
// afterwards. With "Umowa", the favourites filter and the name pattern must both match; B is not a
// favourite, so the result is empty.
TEST_F(ArchiveDatabase, FiltersSelectTheirDocumentsAndHostileValuesStayValues) {
    ASSERT_TRUE(dm.OpenDatabase(db.path));
    ASSERT_TRUE(dm.LoadItems(true));
    struct Case {
        int kind;
        const char *value, *pattern;
        QStringList ids;
    } cases[] = {
        {1, "", "", {"{A}", "{B}", "{C}", "{D}", "{E}"}},
        {2, "", "", {"{A}"}},
        {3, "-", "", {"{C}", "{E}"}},
        {3, "*", "", {"{A}", "{B}", "{D}"}},
        {3, "{K1}", "", {"{A}", "{D}"}},
        {3, "{K2}", "", {"{B}", "{D}"}},
        {3, "x' OR '1'='1", "", {}},
        {3, "') or 1=1 --", "", {}},
        {4, "0", "", {"{A}"}},
        {4, "1", "", {"{B}", "{E}"}},
        {4, "0' or '1'='1", "", {}},
        {5, "-", "", {"{B}", "{E}"}},
        {5, "*", "", {"{A}", "{C}", "{D}"}},
        {5, "{P2}", "", {"{A}", "{C}"}},
        {5, "{P%}", "", {"{D}"}}, // the ID is matched as written, "%" included
        {5, "' or 1=1 --", "", {}},
        {6, "-", "", {"{A}", "{D}", "{E}"}},
        {6, "*", "", {"{B}", "{C}"}},
        {6, "{O1}", "", {"{B}", "{C}"}},
        {7, "0", "", {"{E}"}},
        {7, "1", "", {"{D}"}},
        {7, "2", "", {"{A}", "{B}", "{C}"}},
        {7, "3", "", {"{A}"}},
        {7, "4", "", {"{B}", "{C}"}},
        {7, "5", "", {"{B}", "{C}"}},
        {7, "6", "", {"{C}"}},
        {7, "7", "", {"{C}"}},
        {7, "9", "", {"{A}", "{B}", "{C}", "{D}", "{E}"}},
        {1, "", "Rach", {"{A}"}},
        {1, "", "*O'B", {"{A}"}},
        {1, "", "x' OR", {"{D}"}},
        {1, "", "' or 1=1 --", {}},
        {1, "", "*'; DROP TABLE DOK_ITEMS; --", {}},
        {1, "", "100%", {"{E}"}},
        {2, "", "Umowa", {}},
    };
    for (const Case &c : cases) {
        root.Items.Filtr.Kind = c.kind;
        root.Items.Filtr.Value = c.value;
        root.Items.Filtr.NamePattern = c.pattern;
        ASSERT_TRUE(dm.LoadItems(false));
        EXPECT_EQ(loadedIds(root.Items), c.ids) << c.kind << " '" << c.value << "' '" << c.pattern << "'";
    }
    // If any filter value had run as SQL, the DROP TABLE text would have removed the table, and
    // this would read -1.
    EXPECT_EQ(db.rows("DOK_ITEMS"), 5);
    EXPECT_EQ(root.Osoby.Count(), 3); // a reload without full keeps the reference lists
}

// LoadItems empties the list before the statement is composed, so the throw on the value "x"
// leaves no stale documents behind.
TEST_F(ArchiveDatabase, BadValidityValueFailsAfterClearing) {
    ASSERT_TRUE(dm.OpenDatabase(db.path));
    ASSERT_TRUE(dm.LoadItems(true));
    ASSERT_EQ(Count(root.Items), 5);
    root.Items.Filtr.Kind = 7;
    root.Items.Filtr.Value = "x";
    EXPECT_THROW(dm.LoadItems(false), platform::Exception);
    EXPECT_EQ(Count(root.Items), 0);
}

// A missing table is skipped quietly. A missing column that the loader reads is not: the exception
// keeps the "ADOQuery:" prefix, and the object list stays empty.
TEST(ArchiveDatabaseSchema, EmptyDatabaseAndMissingPieces) {
    platform::PinnedClock clock{QDateTime(kToday, QTime(9, 0))};
    ScopedArchiveRoot scope;
    {
        TestDatabase empty;
        TBazaDM dm;
        ASSERT_TRUE(dm.OpenDatabase(empty.path));
        EXPECT_TRUE(dm.LoadItems(true));
        EXPECT_EQ(scope.root.Osoby.Count() + scope.root.Obiekty.Count() + scope.root.Kategorie.Count(), 0);
        EXPECT_EQ(scope.root.FilterTree.Nodes.size(), 24);
        EXPECT_EQ(scope.root.Items.Places.Count() + scope.root.Items.Issuers.Count(), 0);
        EXPECT_EQ(Count(scope.root.Items), 0);
    }
    {
        // No DOK_ITEMS table: the reference lists load, the documents stay empty.
        TestDatabase noItems({.itemsTable = false});
        noItems.insert("DOK_KATEGORIE", {{"ID", "{K1}"}, {"NAZWA", "Rachunki"}});
        TBazaDM dm;
        ASSERT_TRUE(dm.OpenDatabase(noItems.path));
        EXPECT_TRUE(dm.LoadItems(true));
        EXPECT_EQ(scope.root.Kategorie.Count(), 1);
        EXPECT_EQ(Count(scope.root.Items), 0);
    }
    {
        // A column the loader reads is missing: the error reaches the caller.
        TestDatabase noNumber({.objectNumberColumn = false});
        noNumber.insert("DOK_OBIEKTY", {{"ID", "{O1}"}, {"NAZWA", "Dom"}});
        TBazaDM dm;
        ASSERT_TRUE(dm.OpenDatabase(noNumber.path));
        try {
            dm.LoadObiekty();
            ADD_FAILURE() << "no error";
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.Message(), "ADOQuery: Field 'NUMER_IDENT' not found");
        }
        EXPECT_EQ(scope.root.Obiekty.Count(), 0);
    }
}

// OpenDatabase adds all ten WLPOLE columns to an old DOK_OSOBY, and does it only once. If any of
// them already exists, no column is added.
TEST(ArchiveDatabaseSchema, OpeningAddsTheExtraPersonColumns) {
    ScopedArchiveRoot scope;
    {
        TestDatabase old({.personExtraColumns = false});
        old.insert("DOK_OSOBY", {{"ID", "{P1}"}, {"NAZWISKO", "Nowak"}});
        TBazaDM dm;
        ASSERT_TRUE(dm.OpenDatabase(old.path));
        const QStringList cols = old.columns("DOK_OSOBY");
        for (const QString &c : wlpola(false).split(", "))
            EXPECT_TRUE(cols.contains(c)) << c.toStdString();
        EXPECT_TRUE(dm.LoadOsoby());
        ASSERT_EQ(scope.root.Osoby.Count(), 1);
        EXPECT_EQ(scope.root.Osoby.Get(0).WLPOLE1_L, "");
        // Opening again changes nothing.
        ASSERT_TRUE(dm.OpenDatabase(old.path));
        EXPECT_EQ(old.columns("DOK_OSOBY"), cols);
    }
    {
        // One of the columns already there: the upgrade fails as a whole and adds none.
        TestDatabase partial({.personExtraColumns = false, .personExtraColumnOnly = "WLPOLE3_L"});
        const QStringList before = partial.columns("DOK_OSOBY");
        TBazaDM dm;
        ASSERT_TRUE(dm.OpenDatabase(partial.path));
        EXPECT_EQ(partial.columns("DOK_OSOBY"), before);
        EXPECT_TRUE(dm.LoadOsoby()); // reading WLPOLE1_L then fails for the caller
    }
}

// Name matching ignores the case of Polish letters, but Ł never matches L. The pattern is a prefix
// unless it starts with "*", so "łódź" misses "Podróż do Łodzi". The IDs compare as strings, so
// "10" sorts before "8". "umowa 50%" also matches "Umowa 500", since the typed "%" stays a
// wildcard.
TEST(ArchiveDatabaseNames, NameFilterIgnoresTheCaseOfPolishLetters) {
    platform::PinnedClock clock{QDateTime(kToday, QTime(9, 0))};
    ScopedArchiveRoot scope;
    TestDatabase db;
    const char *names[] = {
        "Łódź Kaliska", "ŁÓDŹ FABRYCZNA", "łódź widzewska",     "Podróż do Łodzi", "Lodz",
        "Zażółć gęślą", "ZAŻÓŁĆ",         "Świadectwo pracy",   "świadectwo",      "ŚWIADECTWO",
        "Ćwiczenia",    "ćwiczenia 2",    "Umowa 50% zaliczki", "Umowa 500"};
    int n = 0;
    for (const char *name : names)
        db.insert("DOK_ITEMS", {{"ID", QString::number(++n)}, {"Nazwa", QString::fromUtf8(name)}});
    TBazaDM dm;
    ASSERT_TRUE(dm.OpenDatabase(db.path));
    ASSERT_TRUE(dm.LoadItems(true));
    ASSERT_EQ(Count(scope.root.Items), n);

    struct Case {
        const char *pattern;
        QStringList ids;
    } cases[] = {
        {"łódź", {"1", "2", "3"}},
        {"ŁÓDŹ", {"1", "2", "3"}},
        {"*łodzi", {"4"}},
        {"lodz", {"5"}},
        {"*żółć", {"6", "7"}},
        {"świadectwo", {"10", "8", "9"}},
        {"_wiadectwo", {"10", "8", "9"}}, // "_" stands for one Polish letter
        {"ćw*2", {"12"}},
        {"umowa 50%", {"13", "14"}}, // "%" stays a wildcard, as typed
    };
    for (const Case &c : cases) {
        scope.root.Items.Filtr.NamePattern = QString::fromUtf8(c.pattern);
        ASSERT_TRUE(dm.LoadItems(false));
        EXPECT_EQ(loadedIds(scope.root.Items), c.ids) << c.pattern;
    }
}
