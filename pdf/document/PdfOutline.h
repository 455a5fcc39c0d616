#pragma once
// Outline (bookmark) items. The root is never written; EndDoc makes the /Outlines dictionary from
// its counts and children.
#include <QString>
#include <memory>

namespace pdf {

class TPdfDocument;
class TPdfDictionaryObject;

class TPdfDocOutlineObject {
public:
    TPdfDocOutlineObject() = default;
    ~TPdfDocOutlineObject();
    TPdfDocOutlineObject(const TPdfDocOutlineObject &) = delete;
    TPdfDocOutlineObject &operator=(const TPdfDocOutlineObject &) = delete;

    // Count 0, no relatives, a new direct dictionary holding /Count 0 (the root's).
    void Init(TPdfDocument *document);
    // Appends a child under this item; X and Y are page coordinates of the current page.
    TPdfDocOutlineObject *AddChild(const QString &title, float x, float y);

    TPdfDocument *Document = nullptr;
    TPdfDocOutlineObject *ParentItem = nullptr;
    TPdfDocOutlineObject *Next = nullptr;
    TPdfDocOutlineObject *Prev = nullptr;
    TPdfDocOutlineObject *FirstChild = nullptr;
    TPdfDocOutlineObject *LastChild = nullptr;
    QString Title;
    TPdfDictionaryObject *Dictionary = nullptr; // items: indirect (object table); root: OwnDictionary
    int Count = 0;                              // number of descendants
    int DestLeft = 0;
    int DestTop = 0;

private:
    std::unique_ptr<TPdfDictionaryObject> m_ownDictionary;
};

} // namespace pdf
