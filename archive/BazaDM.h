#pragma once
// The archive's data module: the database connection, the one query every statement runs
// through, and the loaders that fill the archive root (G().pBaza) from the database.
// The program never opens the connection; OpenDatabase exists for tools and tests.
#include "archive/DA_Items.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QSqlQuery;

// A statement with its values, bound in order to the "?" placeholders.
struct SqlStatement {
    QString Sql;
    QVariantList Params;
};

// The DOK_ITEMS query of a filter: "select * from DOK_ITEMS where 1=1 " plus the clause of the
// filter's kind and value and the name condition. today dates the validity windows.
// Throws platform::Exception for a validity value that is none of "0".."4" and no whole number.
SqlStatement ComposeItemsStatement(const _DA_Filtr &filter, const QDate &today);

class TBazaDM : public QObject {
    Q_OBJECT
public:
    explicit TBazaDM(QObject *parent = nullptr);
    ~TBazaDM() override;

    // The connection (an SQLite connection without a database file until OpenDatabase).
    QSqlDatabase ADOConnection() const;
    // Opens the database file, gives it a LIKE that ignores the case of every letter, and runs the
    // after-connect upgrade. False when it cannot be opened.
    bool OpenDatabase(const QString &path);
    void CloseDatabase();

    // Runs one statement through the query (closing the previous result); false on any error.
    bool RunSQL(const QString &sql, bool wantRows, const QVariantList &params = {});
    // Empties list, then adds the first column of every row, as text.
    void FillListFromQuery(QStringList &list, const QString &sql, const QVariantList &params = {});
    void FillListFromQuery(_DA_SortedTexts &list, const QString &sql, const QVariantList &params = {});
    // A LIKE pattern enclosed in single quotes (inner quotes doubled); with wildcards "*" becomes
    // "%" and a "%" is appended unless the text ends with one.
    static QString LikePattern(const QString &text, bool wildcards);
    // The same pattern unquoted, for binding as a value.
    static QString LikePatternValue(const QString &text, bool wildcards);
    // Yes/No/Cancel question: 1 Yes, 2 No, 0 otherwise.
    int AskYesNo(const QString &text);

    // Refill the root's persons, objects and categories; a failed query leaves the list empty.
    bool LoadOsoby();
    bool LoadObiekty();
    bool LoadKategorie();
    // Refills the root's documents under its filter; full reloads the reference lists, the
    // filter tree and the place and issuer lists first. The display order is left to the caller.
    bool LoadItems(bool full);

    // Adds the extra person columns when the database lacks them; errors are swallowed.
    void ADOConnectionAfterConnect();

private:
    QSqlQuery &query() { return *m_query; }

    QString m_connectionName;
    std::unique_ptr<QSqlQuery> m_query; // the result of the last statement
    QString m_unused;
};
