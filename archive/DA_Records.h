#pragma once
// Archive records held by value in their lists: the record base, attached files, ID lists, and
// the persons, objects and categories with their lists and name lookups.
#include <QList>
#include <QString>
#include <QStringList>

// The base of every archive record. Records live by value in lists of their exact type.
class P_Object {
public:
    QString ID;      // a GUID text in braces when the program makes it
    QString ZDJECIE; // the record's picture file

    virtual QString DisplayName() const { return QString(); }
};

QString GetID(const P_Object &record);
// Sets ID; an empty result becomes a new GUID text. Returns the final ID.
QString SetObjectID(P_Object &record, const QString &id);
// b when a is empty, else a + separator + b (also when b is empty).
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator);
inline QString DisplayName(const P_Object &record) {
    return record.DisplayName();
}

// One file attached to an archive document.
class P_DocFile : public P_Object {
public:
    QString StoredName; // name inside the archive folder, or a full path when not copied in
    qint32 Width = 0;   // picture size in pixels, set by whoever draws the file
    qint32 Height = 0;
    bool Flag = false; // carried with the record only
    struct Rectangle {
        qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;
    } Rect; // carried with the record only; empty at construction
    QString Name;
    QString Description;
};

class P_DocFiles {
public:
    QList<P_DocFile> Files;
    qsizetype Count() const { return Files.size(); }
    const P_DocFile &Get(qsizetype index) const { return Files.at(index); }
    P_DocFile &Get(qsizetype index) { return Files[index]; }
};

void AddDocFile(P_DocFiles &list, const P_DocFile &file);
// Removes the entry at the 0-based index; an index outside the list changes nothing.
void DeleteDocFile(P_DocFiles &list, qsizetype index);
// The archive folder followed directly by StoredName (the current root's: DA_Baza.h).
QString DocFileFullPath(const P_DocFile &file, const QString &archiveFolder);
// Without copy: StoredName becomes path. With copy: the file is copied into the archive folder
// under a new GUID name with the source's extension (never over an existing file); StoredName
// becomes that name. False, with StoredName unchanged, when the copy fails.
bool AttachDocFile(P_DocFile &file, const QString &path, bool copy, const QString &archiveFolder);

// An ordered list of record IDs.
class P_ListaID {
public:
    bool Modified = false; // set by Add, never read
    QStringList IDs;

    qsizetype Count() const { return IDs.size(); }
    QString Get(qsizetype index) const { return IDs.at(index); }
    void Clear() { IDs.clear(); }
    void Add(const QString &id) {
        IDs.append(id);
        Modified = true;
    }
};

// A document category (DOK_KATEGORIE).
class _DA_Kategoria : public P_Object {
public:
    QString NAZWA;
    QString SLOWA_KLUCZOWE;
    qint32 STATUS = 1;
    QString DisplayName() const override { return NAZWA; }
};

// An object a document can concern (DOK_OBIEKTY).
class _DA_Obiekt : public P_Object {
public:
    QString NAZWA;
    QString TYP;
    QString ADRES;
    QString NOTATKI;
    QString NUMER_IDENT;
    QString DisplayName() const override { return NAZWA; }
};

// A person or a company (DOK_OSOBY).
class _DA_Osoba : public P_Object {
public:
    qint32 FIRMA = 0; // 1: a company
    QString FIRMA_NAZWA;
    QString IMIE;
    QString NAZWISKO;
    QString ADRES;
    QString TELEFON;
    QString MAIL;
    QString WWW;
    QString NOTATKI;
    QString WLPOLE1_L, WLPOLE2_L, WLPOLE3_L, WLPOLE4_L, WLPOLE5_L;
    QString WLPOLE1_V, WLPOLE2_V, WLPOLE3_V, WLPOLE4_V, WLPOLE5_V;
    // A company shows its company name; a person "surname first-name", trimmed.
    QString DisplayName() const override;
};

// An ordered list of records held by value.
template <class T> class _DA_RecordList {
public:
    QList<T> Records;
    qsizetype Count() const { return Records.size(); }
    const T &Get(qsizetype index) const { return Records.at(index); }
    T &Get(qsizetype index) { return Records[index]; }
    void Add(const T &record) { Records.append(record); }
    void Clear() { Records.clear(); }
};

class _DA_Osoby : public _DA_RecordList<_DA_Osoba> {};
class _DA_Obiekty : public _DA_RecordList<_DA_Obiekt> {};
class _DA_Kategorie : public _DA_RecordList<_DA_Kategoria> {};

// The display name of the first record with this exact ID; else default, or "~wpis usuniety~"
// when default is empty. KategoriaNameByID answers an empty ID with an empty text.
QString OsobaNameByID(const _DA_Osoby &list, const QString &id, const QString &defaultText);
QString ObiektNameByID(const _DA_Obiekty &list, const QString &id, const QString &defaultText);
QString KategoriaNameByID(const _DA_Kategorie &list, const QString &id, const QString &defaultText);

// Orders of the filter tree, by the user locale's collation, case-sensitive.
bool LessByName(const _DA_Kategoria &a, const _DA_Kategoria &b);
bool LessByName(const _DA_Obiekt &a, const _DA_Obiekt &b);
bool LessByDisplayName(const _DA_Osoba &a, const _DA_Osoba &b);
