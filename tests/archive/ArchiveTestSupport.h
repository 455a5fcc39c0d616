#pragma once
// A fresh archive root installed as G().pBaza for one test, and small record builders.
#include "archive/DA_Baza.h"
#include "platform/ProgramGlobals.h"

#include <QLocale>
#include <QRegularExpression>

struct ScopedArchiveRoot {
    _DA_Baza root;
    _DA_Baza *previous;
    ScopedArchiveRoot() : previous(G().pBaza) { G().pBaza = &root; }
    ~ScopedArchiveRoot() { G().pBaza = previous; }
    ScopedArchiveRoot(const ScopedArchiveRoot &) = delete;
    ScopedArchiveRoot &operator=(const ScopedArchiveRoot &) = delete;
};

// The archive sorts by the user locale's collation; these tests pin the Polish order. Under a Polish
// environment (the *_pl_PL runs) the locale comes from there; elsewhere it is set for the test.
struct ScopedPolishLocale {
    QLocale previous;
    ScopedPolishLocale() {
        if (QLocale().language() != QLocale::Polish)
            QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    }
    ~ScopedPolishLocale() { QLocale::setDefault(previous); }
    ScopedPolishLocale(const ScopedPolishLocale &) = delete;
    ScopedPolishLocale &operator=(const ScopedPolishLocale &) = delete;
};

inline bool IsBracedGuid(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return re.match(text).hasMatch();
}

inline _DA_Osoba Person(const QString &id, const QString &surname, const QString &firstName, int firma = 0,
                        const QString &company = {}) {
    _DA_Osoba o;
    o.ID = id;
    o.NAZWISKO = surname;
    o.IMIE = firstName;
    o.FIRMA = firma;
    o.FIRMA_NAZWA = company;
    return o;
}

inline _DA_Obiekt Thing(const QString &id, const QString &name) {
    _DA_Obiekt o;
    o.ID = id;
    o.NAZWA = name;
    return o;
}

inline _DA_Kategoria Category(const QString &id, const QString &name) {
    _DA_Kategoria k;
    k.ID = id;
    k.NAZWA = name;
    return k;
}
