/*
 * Reads the archive from an SQLite file into the lists of the archive root. TBazaDM owns one named
 * connection and one current query: RunSQL prepares a statement, binds positional parameters, runs
 * it and replaces the previous query, so each loader walks its rows before the next statement
 * runs. The loaders map columns to fields through RowReader and tables of member pointers.
 * LoadItems filters its rows with the SQL that ComposeItemsStatement builds from the archive's
 * filter. Opening a file also adds missing person columns, all or none of them.
 */
#include "archive/BazaDM.h"

#include "archive/DA_Baza.h"
#include "archive/DA_Text.h"
#include "archive/UnicodeLike.h"
#include "lang/Lang_admin.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// Delphi-style whole-number conversion: leading blanks, a sign, decimal or "$"/"0x" hex digits.
bool toWholeNumber(const QString &text, qint64 &out) {
    // Only spaces are skipped at the start. Trailing characters of any kind, spaces included, make
    // the whole text invalid.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    // '$1F' and '0x1f' both read as hex 31. A '0x' with nothing after it leaves no digits and
    // fails.
    int base = 10;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    const QString digits = text.mid(i);
    if (digits.isEmpty())
        return false;
    // Only ASCII digits pass, plus a to f in either case when the base is hex, so texts such as
    // '1e3' or '12 ' fail before conversion.
    for (QChar c : digits)
        if (!(c.isDigit() && c.unicode() < 128) &&
            !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok, base);
    // The bound keeps the result in 32-bit signed range: '2147483647' and '-2147483648' pass, but
    // '2147483648' fails. A value too large for 64 bits already makes ok false.
    if (!ok || v > 0x7fffffffLL + (negative ? 1 : 0))
        return false;
    out = negative ? -v : v;
    return true;
}

// A value for "like ? escape '\'" that matches text literally anywhere.
QString containsPattern(const QString &text) {
    // Backslash, percent and underscore each get a backslash in front, then the text is wrapped in
    // percent signs: 'a_b' becomes '%a\_b%'.
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Column reads of the current row; a column the result lacks is an error for the loader's caller.
class RowReader {
public:
    explicit RowReader(QSqlQuery &q) : m_q(q), m_record(q.record()) {}

    // A name the result set lacks throws platform::Exception. The loaders do not catch it, so it
    // reaches their caller.
    QVariant Value(const QString &column) const {
        const int i = m_record.indexOf(column);
        if (i < 0)
            throw platform::Exception(QStringLiteral("ADOQuery: Field '%1' not found").arg(column));
        return m_q.value(i);
    }
    QString Text(const QString &column) const {
        const QVariant v = Value(column);
        return v.isNull() ? QString() : v.toString();
    }
    // NULL reads as 0 for numbers and as an empty string for text, so a NULL and a real zero or
    // empty value look the same afterwards.
    qint32 Whole(const QString &column) const {
        const QVariant v = Value(column);
        return v.isNull() ? 0 : v.toInt();
    }
    double DateTime(const QString &column) const {
        const QVariant v = Value(column);
        return v.isNull() ? 0.0 : v.toDouble();
    }

private:
    QSqlQuery &m_q;
    QSqlRecord m_record;
};

template <class T> struct TextColumn {
    const char *name;
    QString T::*field;
};

template <class T, std::size_t N>
void readTexts(const RowReader &row, T &object, const TextColumn<T> (&columns)[N]) {
    // Columns are read in table order. The first missing one throws and leaves the later members
    // unset.
    for (const auto &c : columns)
        object.*(c.field) = row.Text(QString::fromLatin1(c.name));
}

// Every name listed here must exist in DOK_OSOBY or loading throws, and that includes the ten
// columns the upgrade adds.
const TextColumn<_DA_Osoba> kOsobaTextsAfterNames[] = {{"FIRMA_NAZWA", &_DA_Osoba::FIRMA_NAZWA},
                                                       {"ADRES", &_DA_Osoba::ADRES},
                                                       {"MAIL", &_DA_Osoba::MAIL},
                                                       {"WWW", &_DA_Osoba::WWW},
                                                       {"TELEFON", &_DA_Osoba::TELEFON},
                                                       {"NOTATKI", &_DA_Osoba::NOTATKI},
                                                       {"WLPOLE1_L", &_DA_Osoba::WLPOLE1_L},
                                                       {"WLPOLE2_L", &_DA_Osoba::WLPOLE2_L},
                                                       {"WLPOLE3_L", &_DA_Osoba::WLPOLE3_L},
                                                       {"WLPOLE4_L", &_DA_Osoba::WLPOLE4_L},
                                                       {"WLPOLE5_L", &_DA_Osoba::WLPOLE5_L},
                                                       {"WLPOLE1_V", &_DA_Osoba::WLPOLE1_V},
                                                       {"WLPOLE2_V", &_DA_Osoba::WLPOLE2_V},
                                                       {"WLPOLE3_V", &_DA_Osoba::WLPOLE3_V},
                                                       {"WLPOLE4_V", &_DA_Osoba::WLPOLE4_V},
                                                       {"WLPOLE5_V", &_DA_Osoba::WLPOLE5_V},
                                                       {"ZDJECIE", &_DA_Osoba::ZDJECIE}};

const TextColumn<_DA_Obiekt> kObiektTexts[] = {{"NAZWA", &_DA_Obiekt::NAZWA},
                                               {"TYP", &_DA_Obiekt::TYP},
                                               {"ADRES", &_DA_Obiekt::ADRES},
                                               {"NOTATKI", &_DA_Obiekt::NOTATKI},
                                               {"NUMER_IDENT", &_DA_Obiekt::NUMER_IDENT},
                                               {"ZDJECIE", &_DA_Obiekt::ZDJECIE}};

const TextColumn<_DA_Item> kItemTextsAfterLinks[] = {{"DOK_NUMER", &_DA_Item::DOK_NUMER},
                                                     {"DOK_DATA", &_DA_Item::DOK_DATA},
                                                     {"DOK_MIEJSCE", &_DA_Item::DOK_MIEJSCE},
                                                     {"DOK_WYSTAWCA", &_DA_Item::DOK_WYSTAWCA}};
const TextColumn<_DA_Item> kItemTextsAfterValidity[] = {
    {"TAGI", &_DA_Item::TAGI},           {"WL_UWAGI", &_DA_Item::WL_UWAGI},
    {"WLPOLE1_L", &_DA_Item::WLPOLE1_L}, {"WLPOLE2_L", &_DA_Item::WLPOLE2_L},
    {"WLPOLE3_L", &_DA_Item::WLPOLE3_L}, {"WLPOLE4_L", &_DA_Item::WLPOLE4_L},
    {"WLPOLE5_L", &_DA_Item::WLPOLE5_L}, {"WLPOLE1_V", &_DA_Item::WLPOLE1_V},
    {"WLPOLE2_V", &_DA_Item::WLPOLE2_V}, {"WLPOLE3_V", &_DA_Item::WLPOLE3_V},
    {"WLPOLE4_V", &_DA_Item::WLPOLE4_V}, {"WLPOLE5_V", &_DA_Item::WLPOLE5_V}};

// The extra person columns the upgrade adds, with their types.
const char *const kPersonExtraColumns[][2] = {{"WLPOLE1_L", "varchar(60)"},  {"WLPOLE2_L", "varchar(60)"},
                                              {"WLPOLE3_L", "varchar(60)"},  {"WLPOLE4_L", "varchar(60)"},
                                              {"WLPOLE5_L", "varchar(60)"},  {"WLPOLE1_V", "varchar(200)"},
                                              {"WLPOLE2_V", "varchar(200)"}, {"WLPOLE3_V", "varchar(200)"},
                                              {"WLPOLE4_V", "varchar(200)"}, {"WLPOLE5_V", "varchar(200)"}};

} // namespace

// Builds the item query from the filter as SQL plus positional parameters, in the order of their
// question marks. The '1=1' start lets every condition be appended with 'and'. Filter values go in
// as parameters, except the markers '*' and '-', which choose fixed SQL.
SqlStatement ComposeItemsStatement(const _DA_Filtr &filter, const QDate &today) {
    SqlStatement s;
    s.Sql = QStringLiteral("select * from DOK_ITEMS where 1=1 ");
    const QString &v = filter.Value;
    const QString any = QStringLiteral("*");
    const QString none = QStringLiteral("-");
    // Kind 2 needs no value. Kinds 3 to 7 add nothing when the value is empty, and any other kind
    // adds only the name condition.
    switch (filter.Kind) {
    case 2:
        s.Sql += QStringLiteral(" and Ulubione=1 ");
        break;
    case 3:
        if (v.isEmpty())
            break;
        if (v == none)
            s.Sql += QStringLiteral(" and  length(Kat1)=0 and length(Kat2)=0 ");
        else if (v == any)
            s.Sql += QStringLiteral(" and  ( length(Kat1)>0 or length(Kat2)>0) ");
        else {
            s.Sql += QStringLiteral(" and ( Kat1= ? or  Kat2= ?) ");
            s.Params << v << v;
        }
        break;
    case 4:
        if (v.isEmpty())
            break;
        s.Sql += QStringLiteral(" and  Priorytet= ?");
        s.Params << v;
        break;
    case 5:
    case 6: {
        if (v.isEmpty())
            break;
        const QString column =
            filter.Kind == 5 ? QStringLiteral("DOTYCZY_OSOBY") : QStringLiteral("DOTYCZY_OBIEKTY");
        if (v == none)
            s.Sql += QStringLiteral(" and  ") + column + QStringLiteral(" is NULL ");
        else if (v == any)
            s.Sql += QStringLiteral(" and  ") + column + QStringLiteral(" is NOT NULL ");
        else {
            // A partial match: the value 'A1' gives the parameter '%A1%', so a stored list matches
            // when it contains the value anywhere.
            s.Sql += QStringLiteral(" and  ") + column + QStringLiteral(" like ? escape '\\'");
            s.Params << containsPattern(v);
        }
        break;
    }
    case 7: {
        if (v.isEmpty())
            break;
        // Dates are compared as the numeric date-time value of the given day. '3' keeps type-2
        // rows dated before that day, and '4' keeps those dated on it or later.
        const double t = archive::DateTimeValueFromDate(today);
        if (v == QLatin1String("0")) {
            s.Sql += QStringLiteral(" and  WAZNOSC_TYP=0 ");
        } else if (v == QLatin1String("1")) {
            s.Sql += QStringLiteral(" and  WAZNOSC_TYP=1 ");
        } else if (v == QLatin1String("2")) {
            s.Sql += QStringLiteral(" and  WAZNOSC_TYP=2 ");
        } else if (v == QLatin1String("3")) {
            s.Sql += QStringLiteral(" and  WAZNOSC_TYP=2 and WAZNOSC_DATA <?");
            s.Params << t;
        } else if (v == QLatin1String("4")) {
            s.Sql += QStringLiteral(" and  WAZNOSC_TYP=2 and WAZNOSC_DATA >=?");
            s.Params << t;
        } else {
            // Other values must be whole numbers. 5, 6 and 7 pick windows of 30, 7 and 1 days, any
            // other number adds nothing, and non-numeric text throws. With '6' the parameters are
            // the day plus 7 and the day itself, and rows dated in that inclusive range pass.
            qint64 n = 0;
            if (!toWholeNumber(v, n))
                throw platform::Exception(QStringLiteral("'%1' is not a valid integer value").arg(v));
            const int days = n == 5 ? 30 : n == 6 ? 7 : n == 7 ? 1 : 0;
            if (days > 0) {
                s.Sql += QStringLiteral(" and  WAZNOSC_TYP=2 and  WAZNOSC_DATA <=? and WAZNOSC_DATA >=?");
                s.Params << archive::DateTimeValueFromDate(today.addDays(days)) << t;
            }
        }
        break;
    }
    default:
        break;
    }
    // The name condition has no escape clause. 'Fak*' and 'Fak' both become 'Fak%', so it is a
    // prefix match unless the pattern starts with '*'.
    if (!filter.NamePattern.isEmpty()) {
        s.Sql += QStringLiteral(" and  Nazwa like ?");
        s.Params << TBazaDM::LikePatternValue(filter.NamePattern, true);
    }
    return s;
}

TBazaDM::TBazaDM(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("BazaDM"));
    // The object's address in hex gives each live instance its own connection name, so two TBazaDM
    // objects alive at once never share a connection.
    m_connectionName = QStringLiteral("BazaDM-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QSqlDatabase::addDatabase(kDriver, m_connectionName);
}

TBazaDM::~TBazaDM() {
    // The query is dropped and the local handle goes out of scope before removeDatabase, because
    // Qt warns and keeps the connection while a copy of it is still in use.
    m_query.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TBazaDM::ADOConnection() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool TBazaDM::OpenDatabase(const QString &path) {
    // Any database already open on this connection is closed first, so a failed open leaves the
    // connection closed.
    CloseDatabase();
    QSqlDatabase db = ADOConnection();
    db.setDatabaseName(path);
    // Only an existing database file is opened; SQLite would otherwise create an empty one.
    if (path.isEmpty() || !QFileInfo::exists(path) || !db.open())
        return false;
    // Name filters ignore the case of Polish letters too; without that the connection is not used.
    if (!archive::InstallUnicodeLike(db)) {
        db.close();
        return false;
    }
    // The schema upgrade runs once the connection is ready. Its outcome does not change the return
    // value.
    ADOConnectionAfterConnect();
    return true;
}

void TBazaDM::CloseDatabase() {
    m_query.reset();
    QSqlDatabase db = ADOConnection();
    if (db.isOpen())
        db.close();
}

bool TBazaDM::RunSQL(const QString &sql, bool wantRows, const QVariantList &params) {
    // Each call discards the previous query, so rows of an earlier statement must be read before
    // the next RunSQL. On a closed connection the call returns false with no query held.
    m_query.reset();
    QSqlDatabase db = ADOConnection();
    if (!db.isOpen())
        return false;
    m_query = std::make_unique<QSqlQuery>(db);
    QSqlQuery &q = query();
    // The query is forward-only because every reader walks its rows once with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    // Parameters bind to the question marks in order, so their count and order must match the SQL.
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        return false;
    // Asking for rows from a statement that gives none is an error, as opening it would be.
    return !wantRows || q.isSelect();
}

// Only the first column is kept. A NULL becomes an empty string, and a failed query leaves the
// list empty.
void TBazaDM::FillListFromQuery(QStringList &list, const QString &sql, const QVariantList &params) {
    list.clear();
    if (!RunSQL(sql, true, params))
        return;
    QSqlQuery &q = query();
    while (q.next())
        list << (q.value(0).isNull() ? QString() : q.value(0).toString());
}

void TBazaDM::FillListFromQuery(_DA_SortedTexts &list, const QString &sql, const QVariantList &params) {
    list.Clear();
    if (!RunSQL(sql, true, params))
        return;
    QSqlQuery &q = query();
    while (q.next())
        list.Add(q.value(0).isNull() ? QString() : q.value(0).toString());
}

// With wildcards, '*' turns into '%' and a trailing '%' is added when absent, so 'a*b' gives
// 'a%b%'. Without wildcards the text comes back unchanged.
QString TBazaDM::LikePatternValue(const QString &text, bool wildcards) {
    QString s = text;
    if (wildcards) {
        s.replace(QLatin1Char('*'), QLatin1Char('%'));
        if (!s.endsWith(QLatin1Char('%')))
            s += QLatin1Char('%');
    }
    return s;
}

// Quotes are doubled and the result is wrapped in quotes, ready to put straight into SQL text:
// it's becomes 'it''s'.
QString TBazaDM::LikePattern(const QString &text, bool wildcards) {
    QString s = LikePatternValue(text, wildcards);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The answer maps to 1 for Yes, 2 for No, and 0 for Cancel or anything else.
int TBazaDM::AskYesNo(const QString &text) {
    switch (platform::Ui::Get().Question(text, Translate(QStringLiteral("KOM"), QStringLiteral("Pytanie?")),
                                         platform::QuestionButtons::YesNoCancel)) {
    case platform::Answer::Yes:
        return 1;
    case platform::Answer::No:
        return 2;
    default:
        return 0;
    }
}

// A failed query still returns true, with the list left empty. Rows come sorted by OPIS.
bool TBazaDM::LoadOsoby() {
    _DA_Osoby &list = ArchiveRoot().Osoby;
    list.Clear();
    if (!RunSQL(QStringLiteral("select * from DOK_OSOBY where 1=1 order by OPIS"), true))
        return true;
    QSqlQuery &q = query();
    while (q.next()) {
        const RowReader row(q);
        _DA_Osoba o;
        SetObjectID(o, row.Text(QStringLiteral("ID")));
        o.IMIE = row.Text(QStringLiteral("IMIE"));
        o.NAZWISKO = row.Text(QStringLiteral("NAZWISKO"));
        o.FIRMA = row.Whole(QStringLiteral("FIRMA"));
        readTexts(row, o, kOsobaTextsAfterNames);
        list.Add(o);
    }
    return true;
}

bool TBazaDM::LoadObiekty() {
    _DA_Obiekty &list = ArchiveRoot().Obiekty;
    list.Clear();
    if (!RunSQL(QStringLiteral("select * from DOK_OBIEKTY where 1=1 order by NAZWA, TYP"), true))
        return true;
    QSqlQuery &q = query();
    while (q.next()) {
        const RowReader row(q);
        _DA_Obiekt o;
        SetObjectID(o, row.Text(QStringLiteral("ID")));
        readTexts(row, o, kObiektTexts);
        list.Add(o);
    }
    return true;
}

bool TBazaDM::LoadKategorie() {
    _DA_Kategorie &list = ArchiveRoot().Kategorie;
    list.Clear();
    if (!RunSQL(QStringLiteral("select * from DOK_KATEGORIE where 1=1 order by NAZWA asc"), true))
        return true;
    QSqlQuery &q = query();
    while (q.next()) {
        const RowReader row(q);
        _DA_Kategoria k;
        SetObjectID(k, row.Text(QStringLiteral("ID")));
        k.NAZWA = row.Text(QStringLiteral("NAZWA"));
        k.SLOWA_KLUCZOWE = row.Text(QStringLiteral("SLOWA_KLUCZOWE"));
        k.STATUS = row.Whole(QStringLiteral("STATUS"));
        list.Add(k);
    }
    return true;
}

// With full set, the whole archive is cleared, and categories, objects and persons are reloaded
// before any item because BuildLinkTexts reads root.Osoby and root.Obiekty for every item.
// Otherwise only the items are cleared and the loaded lists are reused.
bool TBazaDM::LoadItems(bool full) {
    _DA_Baza &root = ArchiveRoot();
    _DA_Items &items = root.Items;
    if (full) {
        ClearAll(root);
        LoadKategorie();
        LoadObiekty();
        LoadOsoby();
        BuildFilterTree(root);
        // Each list gets the distinct values of its column, sorted, with a NULL kept as an empty
        // string.
        FillListFromQuery(items.Places,
                          QStringLiteral("select distinct DOK_MIEJSCE from DOK_ITEMS order by DOK_MIEJSCE"));
        FillListFromQuery(
            items.Issuers,
            QStringLiteral("select distinct DOK_WYSTAWCA from DOK_ITEMS order by DOK_WYSTAWCA"));
    } else {
        ClearItems(items);
    }
    // The filter comes from the items' own Filtr, and its dates are measured from today's date on
    // the program clock.
    const SqlStatement statement = ComposeItemsStatement(items.Filtr, platform::Clock::Now().date());
    if (!RunSQL(statement.Sql, true, statement.Params))
        return true;
    QSqlQuery &q = query();
    while (q.next()) {
        const RowReader row(q);
        _DA_Item d;
        SetObjectID(d, row.Text(QStringLiteral("ID")));
        d.Nazwa = row.Text(QStringLiteral("Nazwa"));
        d.Data = row.Text(QStringLiteral("Data"));
        // Priorytet is kept as the text of its number, so a NULL becomes '0'.
        d.Priorytet = QString::number(row.Whole(QStringLiteral("Priorytet")));
        d.Kat1 = row.Text(QStringLiteral("Kat1"));
        d.Kat2 = row.Text(QStringLiteral("Kat2"));
        d.Ulubione = row.Whole(QStringLiteral("Ulubione"));
        ParseIdList(d, 1, row.Text(QStringLiteral("DOTYCZY_OSOBY")));
        ParseIdList(d, 2, row.Text(QStringLiteral("DOTYCZY_OBIEKTY")));
        readTexts(row, d, kItemTextsAfterLinks);
        d.WAZNOSC_TYP = row.Whole(QStringLiteral("WAZNOSC_TYP"));
        d.WAZNOSC_DATA = row.DateTime(QStringLiteral("WAZNOSC_DATA"));
        readTexts(row, d, kItemTextsAfterValidity);
        BuildLinkTexts(d, root.Osoby, root.Obiekty);
        ParseItemFiles(d, row.Text(QStringLiteral("DOKUMENTY")));
        // The item's picture comes from the ZDJECIE_DOM column, not from ZDJECIE.
        d.ZDJECIE = row.Text(QStringLiteral("ZDJECIE_DOM"));
        AddItem(items, d);
    }
    return true;
}

void TBazaDM::ADOConnectionAfterConnect() {
    try {
        // If the probe query runs, the added columns already exist and nothing changes. A probe
        // that fails for any reason starts the upgrade.
        if (RunSQL(QStringLiteral("select WLPOLE1_L from DOK_OSOBY where ID='1'"), true))
            return;
        // SQLite adds one column per statement; a transaction keeps the upgrade all-or-nothing.
        QSqlDatabase db = ADOConnection();
        if (!db.transaction())
            return;
        bool ok = true;
        // A failing ALTER stops the loop, and the rollback removes every column added before it.
        for (const auto &column : kPersonExtraColumns) {
            const QString sql = QStringLiteral("ALTER table DOK_OSOBY add %1 %2")
                                    .arg(QString::fromLatin1(column[0]), QString::fromLatin1(column[1]));
            if (!RunSQL(sql, false)) {
                ok = false;
                break;
            }
        }
        // The last statement's query is released before the transaction ends.
        m_query.reset();
        if (ok)
            db.commit();
        else
            db.rollback();
    } catch (...) {
        // The upgrade never reports anything.
    }
}
