#include "archive/UnicodeLike.h"

#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// An in-memory SQLite connection of the test's own, optionally with the archive's LIKE.
class MemoryDatabase {
public:
    explicit MemoryDatabase(bool unicodeLike) {
        static int counter = 0;
        m_name = QStringLiteral("like-test-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(":memory:");
        EXPECT_TRUE(db.open());
        if (unicodeLike)
            EXPECT_TRUE(archive::InstallUnicodeLike(db));
    }
    ~MemoryDatabase() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The value of one expression over the bound values; invalid when the statement fails.
    QVariant Eval(const QString &expression, const QVariantList &values) const {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.prepare("select " + expression))
            return {};
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

private:
    QString m_name;
};

} // namespace

TEST(ArchiveLike, AgreesWithSqliteOnAscii) {
    // SQLite's own LIKE is right wherever only ASCII letters are involved: ours must agree.
    const char *patterns[] = {"abc",  "ABC%", "%b%",   "a_c", "_",     "%",     "",       "a%c%d", "%%c",
                              "a\\%", "\\_%", "a\\\\", "%\\", "x%y_z", "%a%a%", "100\\%", "_%_",   "A_%_C"};
    const char *texts[] = {"abc", "ABC",   "aBcD", "ac",   "a",    "",    "axcyd", "a%", "_x",
                           "a\\", "xAyBz", "aaa",  "100%", "1000", "AbC", "a\\c",  "%"};
    MemoryDatabase sqlite(false);
    for (const char *p : patterns) {
        for (const char *t : texts) {
            const QString pattern = QString::fromLatin1(p), text = QString::fromLatin1(t);
            EXPECT_EQ(archive::LikeMatches(pattern, text), sqlite.Eval("? like ?", {text, pattern}).toBool())
                << p << " / " << t;
            const QVariant escaped = sqlite.Eval("? like ? escape '\\'", {text, pattern});
            if (escaped.isValid()) // a pattern ending in the escape character is an error there
                EXPECT_EQ(archive::LikeMatches(pattern, text, U'\\'), escaped.toBool()) << p << " / " << t;
        }
    }
}

TEST(ArchiveLike, PolishLettersIgnoreCase) {
    struct Case {
        const char *pattern, *text;
        bool matches;
    } cases[] = {
        {"łódź%", "Łódź Fabryczna", true},
        {"ŁÓDŹ%", "łódź widzewska", true},
        {"%żółć%", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", true},
        {"_ódź", "Łódź", true}, // "_" takes one whole letter
        {"__ódź", "Łódź", false},
        {"świadectwo", "ŚWIADECTWO", true},
        {"łódź%", "Lodz", false}, // case, not accents, is ignored
        {"lodz%", "Łódź", false},
        {"%ß%", "STRASSE", false}, // simple folding: one letter stays one letter
        {"%ǆ%", "Ǆungla", true},   // a title-case pair folds too
        {"%📷_", "Album 📷x", true}, // characters beyond the BMP are one character
    };
    MemoryDatabase ours(true);
    for (const Case &c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern), text = QString::fromUtf8(c.text);
        EXPECT_EQ(archive::LikeMatches(pattern, text), c.matches) << c.pattern << " / " << c.text;
        EXPECT_EQ(ours.Eval("? like ?", {text, pattern}).toBool(), c.matches) << c.pattern << " / " << c.text;
    }
}

TEST(ArchiveLike, SqlFormsBehaveAsSqlitesOwn) {
    MemoryDatabase ours(true);
    // NULL on either side gives NULL.
    EXPECT_TRUE(ours.Eval("? like ?", {QVariant(), "a"}).isNull());
    EXPECT_TRUE(ours.Eval("? like ?", {"a", QVariant()}).isNull());
    EXPECT_TRUE(ours.Eval("'Żuraw' like ? escape ?", {"ż%", QVariant()}).isNull());
    // ESCAPE takes one character, which may be any letter.
    EXPECT_EQ(ours.Eval("? like ? escape 'ł'", {"50%", "50ł%"}).toInt(), 1);
    EXPECT_EQ(ours.Eval("? like ? escape 'ł'", {"505", "50ł%"}).toInt(), 0);
    EXPECT_FALSE(ours.Eval("'a' like 'a' escape 'ab'", {}).isValid());
    // NOT LIKE and numbers read as text.
    EXPECT_EQ(ours.Eval("'Łąka' not like 'ŁĄ%'", {}).toInt(), 0);
    EXPECT_EQ(ours.Eval("1234 like '12%'", {}).toInt(), 1);
    // A connection that is not open gets nothing.
    EXPECT_FALSE(archive::InstallUnicodeLike(QSqlDatabase()));
}
