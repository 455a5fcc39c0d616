#pragma once
// Archive documents (rows of DOK_ITEMS), the document filter and the document list.
#include "archive/DA_Records.h"

#include <QList>
#include <QString>
#include <QStringList>

// A document of the archive. ZDJECIE holds the column ZDJECIE_DOM.
class _DA_Item : public P_Object {
public:
    _DA_Item(); // today's date, priority "1", a new GUID as ID

    QString Nazwa;
    QString Data;
    QString Priorytet = QStringLiteral("1"); // "0" high, "1" normal, "2" low
    qint32 Ulubione = 0;
    P_DocFiles Photos;
    P_DocFiles Documents;
    P_ListaID Persons;
    P_ListaID Objects;
    QString PersonsText;
    QString ObjectsText;
    QString Kat1;
    QString Kat2;
    QString DOK_NUMER;
    QString DOK_DATA;
    QString DOK_MIEJSCE;
    QString DOK_WYSTAWCA;
    qint32 WAZNOSC_TYP = 0;  // 0 not applicable, 1 without limit, 2 until WAZNOSC_DATA
    double WAZNOSC_DATA = 0; // days since 30 December 1899
    QString TAGI;
    QString WL_UWAGI;
    QString WLPOLE1_L, WLPOLE2_L, WLPOLE3_L, WLPOLE4_L, WLPOLE5_L;
    QString WLPOLE1_V, WLPOLE2_V, WLPOLE3_V, WLPOLE4_V, WLPOLE5_V;
};

// Fills Photos and Documents from a DOKUMENTY text (groups of marker, $name, $description, $stored name).
void ParseItemFiles(_DA_Item &document, const QString &text);
// Mode 1 fills Persons, mode 2 Objects from a comma list; other modes change nothing.
void ParseIdList(_DA_Item &document, int mode, const QString &text);
// Rebuilds PersonsText and ObjectsText from the persons and objects (the current root's: DA_Baza.h).
void BuildLinkTexts(_DA_Item &document, const _DA_Osoby &persons, const _DA_Obiekty &objects);
// Mode 1 the first category, mode 2 the second, other modes both joined with " | ".
QString CategoriesText(const _DA_Item &document, const _DA_Kategorie &categories, int mode);
// Mode 1 the long form, other modes the short form.
QString ValidityText(const _DA_Item &document, int mode);

// The selection and order of the document list.
struct _DA_Filtr {
    qint32 Kind = 1; // 1 all, 2 favourites, 3 category, 4 priority, 5 person, 6 object, 7 validity
    QString Value;
    QString NamePattern;
    bool Flag = true;      // carried only
    qint32 SortColumn = 1; // 1 name, 2 categories, 3 persons, 4 objects, 5 validity
    bool Ascending = true;
};

// A text list kept sorted by the user locale's collation, ignoring case; an entry equal to one
// already present (ignoring case) is not added again.
class _DA_SortedTexts {
public:
    void Add(const QString &text);
    void Clear() { m_texts.clear(); }
    qsizetype Count() const { return m_texts.size(); }
    const QString &Get(qsizetype index) const { return m_texts.at(index); }
    const QStringList &Texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// The document list.
class _DA_Items {
public:
    QList<_DA_Item> Items;
    _DA_Filtr Filtr;
    _DA_SortedTexts Issuers;
    _DA_SortedTexts Places;
    QList<qint32> DisplayIndex;
};

// Appends a copy (given a new GUID when its ID is empty) and returns its ID.
QString AddItem(_DA_Items &list, const _DA_Item &document);
// Empties Items and DisplayIndex; Issuers, Places and Filtr stay.
void ClearItems(_DA_Items &list);
qsizetype Count(const _DA_Items &list);
// The document at index, or null outside 0 .. Count-1.
const _DA_Item *GetItem(const _DA_Items &list, qsizetype index);
// Rebuilds DisplayIndex from Filtr.SortColumn and Filtr.Ascending; the categories name the
// documents' categories for sort column 2.
void SortItems(_DA_Items &list, const _DA_Kategorie &categories);
