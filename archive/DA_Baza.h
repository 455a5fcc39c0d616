#pragma once
// The document archive's root: its documents, persons, objects, categories and filter tree.
#include "archive/DA_Items.h"
#include "archive/DA_Records.h"

#include <QList>
#include <QString>

// One node of the filter tree; choosing it sets the document filter to (Group, Value).
class _DA_Kategory {
public:
    _DA_Kategory(qint32 id, const QString &label, qint32 parentId, qint32 level, qint32 group,
                 const QString &value)
        : ID(id), Label(label), ParentID(parentId), Level(level), Group(group), Value(value) {}

    qint32 ID; // -1 asks AddNode for the next free number
    QString Label;
    qint32 ParentID; // 0 for a top-level node
    qint32 Level;    // 1 top level, 2 child
    qint32 Group;    // the filter kind (1 to 7)
    QString Value;
    QString ExtraText;
    qint32 ExtraNumber = 0;
};

class _DA_KategoryList {
public:
    QList<_DA_Kategory> Nodes;
    qint32 NextID = 1;
};

// Appends a copy and returns the ID it was stored with; automatic IDs never repeat stored ones.
qint32 AddNode(_DA_KategoryList &list, const _DA_Kategory &node);

class _DA_Baza {
public:
    _DA_Baza() = default;
    virtual ~_DA_Baza() = default;

    QString Text1;
    QString Text2;
    QString ArchiveFolder; // attached files' stored names are relative to it; never set by the program
    QString Text3;
    _DA_KategoryList FilterTree;
    _DA_Items Items;
    _DA_Osoby Osoby;
    _DA_Obiekty Obiekty;
    _DA_Kategorie Kategorie;
};

// The current root (G().pBaza). Throws platform::Exception while the archive has none.
_DA_Baza &ArchiveRoot();

// Clears the documents, persons, objects and categories; the filter tree, the filter and the
// issuer and place lists stay.
void ClearAll(_DA_Baza &root);
// Sorts the three reference lists and refills the filter tree (24 fixed nodes plus one per
// category, person and object).
void BuildFilterTree(_DA_Baza &root);

// The record and list operations on the current root's folder and reference lists.
QString DocFileFullPath(const P_DocFile &file);
bool AttachDocFile(P_DocFile &file, const QString &path, bool copy);
void BuildLinkTexts(_DA_Item &document);
QString CategoriesText(const _DA_Item &document, int mode);
void SortItems(_DA_Items &list);
