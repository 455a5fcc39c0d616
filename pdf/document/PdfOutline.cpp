/*
 * Builds the outline tree. Init prepares the root with a dictionary it owns, and AddChild appends
 * an item under any node. It links the item to its parent and siblings twice: as pointers, and as
 * /First, /Last, /Next and /Prev entries. It also gives the item a /Dest on the current page. Each
 * item's dictionary is an indirect one made by the document, while the item itself is kept alive
 * by the document's OutlineItems list.
 */
#include "pdf/document/PdfOutline.h"

#include "pdf/document/PdfDoc.h"

#include <cmath>

namespace pdf {

TPdfDocOutlineObject::~TPdfDocOutlineObject() = default;

void TPdfDocOutlineObject::Init(TPdfDocument *document) {
    Document = document;
    ParentItem = Next = Prev = FirstChild = LastChild = nullptr;
    Count = 0;
    // The root's dictionary is direct and owned here, not by the document's object table.
    m_ownDictionary = std::make_unique<TPdfDictionaryObject>(nullptr);
    m_ownDictionary->AddIntegerValue("Count", 0);
    Dictionary = m_ownDictionary.get();
}

TPdfDocOutlineObject *TPdfDocOutlineObject::AddChild(const QString &title, float x, float y) {
    auto item = std::make_unique<TPdfDocOutlineObject>();
    TPdfDocOutlineObject *c = item.get();
    c->Document = Document;
    c->Title = title;

    // Items with children are written closed: their /Count is negative.
    for (TPdfDocOutlineObject *p = this; p; p = p->ParentItem) {
        ++p->Count;
        if (auto *count = p->Dictionary ? p->Dictionary->ValueByKey("Count") : nullptr;
            count && count->ObjectType() == otNumeric)
            static_cast<TPdfNumericObject *>(count)->SetIntegerValue(p->Count == 0 ? 0 : -p->Count);
    }
    // The list takes ownership; c stays valid because only the unique_ptr moved, not the item.
    Document->OutlineItems.push_back(std::move(item));
    c->ParentItem = this;

    c->Dictionary = Document->CreateIndirectDictionary();
    c->Dictionary->AddIntegerValue("Count", 0);
    c->Dictionary->AddStringValue("Title", PdfTextString(title));
    // The PDF standard asks every item for its parent; the root's children get the /Outlines
    // dictionary as parent when EndDoc makes it.
    if (ParentItem)
        c->Dictionary->AddValue("Parent", Dictionary);

    // /First is set only once, for the first child added.
    if (!FirstChild) {
        FirstChild = c;
        Dictionary->AddValue("First", c->Dictionary);
    }
    if (LastChild) {
        LastChild->Next = c;
        LastChild->Dictionary->AddValue("Next", c->Dictionary);
        c->Dictionary->AddValue("Prev", LastChild->Dictionary);
        c->Prev = LastChild;
    }
    Dictionary->AddValue("Last", c->Dictionary);
    LastChild = c;

    // Without a current page the item gets no /Dest, and DestLeft and DestTop stay 0.
    if (TPdfPage *page = Document->CurrentPage()) {
        c->DestLeft = static_cast<int>(std::trunc(page->XProjection(x)));
        c->DestTop = static_cast<int>(std::trunc(page->YProjection(y)));
        auto *dest = c->Dictionary->AddValue("Dest", std::make_unique<TPdfArrayObject>(c->Dictionary));
        dest->AddObject(page->PageDictionary());
        dest->AddNameValue("XYZ");
        dest->AddIntegerValue(c->DestLeft);
        dest->AddIntegerValue(c->DestTop);
        // The last 0 is the XYZ zoom, which in PDF keeps the viewer's current zoom.
        dest->AddIntegerValue(0);
    }
    return c;
}

} // namespace pdf
