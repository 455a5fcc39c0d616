// TPdfDocument page editing: DeletePage, DeleteObj, CopyObject, CopyPageFromDocument.
#include "pdf/document/PdfDoc.h"

#include "pdf/pageedit/PdfReachability.h"
#include "platform/Exception.h"

#include <set>
#include <unordered_set>

namespace pdf {
namespace {

// Nesting of copied values (through references too) before a copy counts as runaway.
constexpr int kMaxCopyDepth = 2000;

// True only for a dictionary whose /Type, once a reference is resolved, is a name equal to "page"
// ignoring case. The whole name must match, so "Pages" does not count.
bool isPageDictionary(const TPdfObjectTable &table, const TPdfObject *obj) {
    if (obj->ObjectType() != otDictionary)
        return false;
    TPdfObject *type = table.Resolve(static_cast<const TPdfDictionaryObject *>(obj)->ValueByKey("Type"));
    return type && type->ObjectType() == otName &&
           static_cast<TPdfNameObject *>(type)->Value.compare("page", Qt::CaseInsensitive) == 0;
}

// What DeleteObj(obj, recursive) deletes, in its order, without deleting it.
void collectDeletion(const TPdfObjectTable &table, TPdfObject *obj, bool recursive,
                     std::vector<TPdfObject *> &out) {
    // A work list instead of recursion: long chains of references cannot exhaust the stack, and a
    // dictionary already followed is not followed again, so cycles end.
    std::vector<std::pair<TPdfObject *, bool>> work{{obj, recursive}};
    // Only dictionaries are remembered here. A dictionary reached twice is added to `out` each
    // time but expanded once.
    std::set<TPdfObject *> followed;
    while (!work.empty()) {
        auto [o, deep] = work.back();
        work.pop_back();
        if (!o)
            continue;
        // A link is never put in `out` itself. Its target is pushed with the same depth flag, so a
        // link given with recursive=true is still expanded.
        if (o->ObjectType() == otLink) {
            if (TPdfObject *target = table.GetObjectByLink(static_cast<TPdfLink *>(o)))
                work.push_back({target, deep});
            continue;
        }
        // The order is last-in, first-out: a dictionary's later references come out before its
        // earlier ones.
        out.push_back(o);
        if (!deep || o->ObjectType() != otDictionary || !followed.insert(o).second)
            continue;
        auto *dict = static_cast<TPdfDictionaryObject *>(o);
        for (int i = 0; i < dict->ItemCount(); ++i) {
            TPdfObject *v = dict->GetIndexedItem(i);
            // Skipping /Parent keeps a recursive deletion from climbing into the page tree and
            // from there into sibling pages.
            if (dict->GetIndexedKey(i) == "Parent")
                continue;
            // Only links and indirect values are pushed. A direct array or dictionary nested in
            // the value is not walked, so references inside it are not followed.
            if (v->ObjectType() == otLink || v->IsIndirect)
                work.push_back({v, true});
        }
    }
}

} // namespace

// Nothing is freed; objects are only flagged IsDeleted. With recursive=false only `obj` is
// flagged, or its target when `obj` is a link.
void TPdfDocument::DeleteObj(TPdfObject *obj, bool recursive) {
    std::vector<TPdfObject *> doomed;
    collectDeletion(*this, obj, recursive, doomed);
    for (TPdfObject *o : doomed)
        o->IsDeleted = true;
}

// Both the count and PageList bound the position, so a position past either one throws before
// anything changes.
void TPdfDocument::DeletePage(int position) {
    if (position < 0 || position >= m_pagesCount || position >= static_cast<int>(PageList.size()))
        throw platform::Exception(QStringLiteral("Invalid page number"));
    // The current index is saved before the release, because it picks the page that is current at
    // the end.
    const int current = m_currentPageIndex;
    releaseCurrentPage();
    --m_pagesCount;

    TPdfDictionaryObject *page = PageList[static_cast<std::size_t>(position)].Page;
    PageList.erase(PageList.begin() + position);
    // Non-recursive, so only the page dictionary is flagged here. What it refers to is judged
    // against what stays, below.
    DeleteObj(page, false);

    // The page's images and forms, its content and its annotations with what they refer to.
    std::vector<TPdfObject *> doomed;
    // XObjects are collected one by one without their own references. The annotations, further
    // down, are collected with theirs.
    TPdfDictionaryObject *resources = ResolveDictionary(page->ValueByKey("Resources"));
    if (TPdfDictionaryObject *xobjects =
            resources ? ResolveDictionary(resources->ValueByKey("XObject")) : nullptr)
        for (int i = 0; i < xobjects->ItemCount(); ++i)
            collectDeletion(*this, xobjects->GetIndexedItem(i), false, doomed);
    if (TPdfObject *contents = page->ValueByKey("Contents"))
        collectDeletion(*this, contents, false, doomed);
    TPdfObject *annots = Resolve(page->ValueByKey("Annots"));
    if (annots && annots->ObjectType() == otArray) {
        auto *array = static_cast<TPdfArrayObject *>(annots);
        for (int i = 0; i < array->ItemCount(); ++i)
            collectDeletion(*this, array->GetIndexedItem(i), true, doomed);
    }
    // Only what nothing that stays refers to goes: pages share resources, content streams and
    // images, and an annotation's /P leads back into the page and on into shared objects.
    std::vector<TPdfObject *> roots{Catalog(), Info(), Pages(), DictionaryAt(EncryptIndex)};
    for (const TPdfPageEntry &entry : PageList)
        roots.push_back(entry.Page);
    const std::unordered_set<const TPdfObject *> kept = ReachableObjects(*this, roots, page);
    // Only indirect objects are in `kept`, so the check spares only those.
    for (TPdfObject *o : doomed)
        if (!kept.count(o))
            o->IsDeleted = true;

    // The page that was current stays current; when it was the removed one, the one before it.
    if (m_pagesCount == 0)
        return;
    // Example with pages 0 to 4: deleting 1 while 3 is current gives 2; deleting 0 while 0 is
    // current gives max(0, -1) = 0; deleting 4 while 4 is current gives 3, which the min keeps
    // below the new count of 4.
    int next = current;
    if (current < 0 || current == position)
        next = std::max(0, position - 1);
    else if (current > position)
        next = current - 1;
    SetCurrentPageNumber(std::min(next, m_pagesCount - 1));
}

// Each indirect source object is copied once per session of m_copyMap, keyed by its number and
// generation. Returns nullptr for a null input, a link that resolves to nothing, another page of
// the source, or a type the switch does not name. The caller drops the entry in each of these
// cases.
TPdfObject *TPdfDocument::CopyObject(const TPdfDocument &source, TPdfObject *obj) {
    if (!obj)
        return nullptr;
    if (obj->IsIndirect) {
        auto it = m_copyMap.find({obj->ID.ObjectNumber, obj->ID.GenerationNumber});
        if (it != m_copyMap.end())
            return it->second;
    }
    // The depth grows with every nested call, through links too. The guard decrements it on any
    // exit, exceptions included.
    if (m_copyDepth >= kMaxCopyDepth)
        throw platform::Exception(QStringLiteral("The page refers to objects nested too deeply"));
    struct DepthGuard {
        int &depth;
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_copyDepth);

    // An indirect copy is numbered and entered in the map before its contents, so that
    // references back to it resolve to the same copy.
    auto registerCopy = [&](std::unique_ptr<TPdfObject> copy) -> TPdfObject * {
        // A direct copy comes back as a raw pointer with no owner; the caller attaches it to its
        // container.
        if (!obj->IsIndirect)
            return copy.release();
        TPdfObject *added = AddIndirectObject(std::move(copy));
        m_copyMap[{obj->ID.ObjectNumber, obj->ID.GenerationNumber}] = added;
        return added;
    };
    // A direct copy that ends up unused is freed by this owner.
    auto own = [&](TPdfObject *copy) {
        // An indirect copy is owned by the document from AddIndirectObject on, so only a direct
        // container needs this owner. The owner frees it if copying a child throws, and is
        // released once the children are attached.
        return obj->IsIndirect ? std::unique_ptr<TPdfObject>() : std::unique_ptr<TPdfObject>(copy);
    };

    switch (obj->ObjectType()) {
    case otBoolean:
        return registerCopy(
            std::make_unique<TPdfBooleanObject>(nullptr, static_cast<TPdfBooleanObject *>(obj)->Value));
    case otNumeric:
        return registerCopy(static_cast<TPdfNumericObject *>(obj)->Clone(nullptr));
    case otString: {
        auto *s = static_cast<TPdfStringObject *>(obj);
        return registerCopy(std::make_unique<TPdfStringObject>(nullptr, s->Value, s->IsHex));
    }
    case otName:
        return registerCopy(
            std::make_unique<TPdfNameObject>(nullptr, static_cast<TPdfNameObject *>(obj)->Value));
    case otNull:
        return registerCopy(std::make_unique<TPdfNullObject>());
    case otLink: {
        TPdfObject *target = source.GetObjectByLink(static_cast<TPdfLink *>(obj));
        // The copy is made of the target, so an indirect target is copied once and every link to
        // it returns that copy.
        return target ? CopyObject(source, target) : nullptr;
    }
    case otArray: {
        auto *a = static_cast<TPdfArrayObject *>(obj);
        auto *copy = static_cast<TPdfArrayObject *>(registerCopy(std::make_unique<TPdfArrayObject>(nullptr)));
        auto owner = own(copy);
        for (int i = 0; i < a->ItemCount(); ++i) {
            TPdfObject *item = CopyObject(source, a->GetIndexedItem(i));
            if (!item)
                continue;
            // Indirect children keep their own Parent; only a direct child is parented to the new
            // container.
            if (!item->IsIndirect)
                item->Parent = copy;
            copy->AddObject(item);
        }
        owner.release();
        return copy;
    }
    case otDictionary: {
        // The source page being copied is found in m_copyMap before this point. Any other page,
        // met through a reference, is dropped together with the key that held it.
        if (isPageDictionary(source, obj))
            return nullptr; // another page of the source is not taken along
        auto *d = static_cast<TPdfDictionaryObject *>(obj);
        auto *copy = static_cast<TPdfDictionaryObject *>(
            registerCopy(std::make_unique<TPdfDictionaryObject>(nullptr)));
        auto owner = own(copy);
        for (int i = 0; i < d->ItemCount(); ++i) {
            // Entries keyed "B" are left out of every copied dictionary, as on the page itself. A
            // stream's dictionary, below, keeps them.
            if (d->GetIndexedKey(i) == "B")
                continue;
            TPdfObject *value = CopyObject(source, d->GetIndexedItem(i));
            if (!value)
                continue;
            if (!value->IsIndirect)
                value->Parent = copy;
            copy->AppendValue(d->GetIndexedKey(i), value); // the source holds each key once
        }
        owner.release();
        return copy;
    }
    case otStream: {
        auto *s = static_cast<TPdfStreamObject *>(obj);
        auto *copy =
            static_cast<TPdfStreamObject *>(registerCopy(std::make_unique<TPdfStreamObject>(nullptr)));
        auto owner = own(copy);
        TPdfDictionaryObject *dict = copy->Dictionary();
        for (int i = 0; i < s->Dictionary()->ItemCount(); ++i) {
            TPdfObject *value = CopyObject(source, s->Dictionary()->GetIndexedItem(i));
            if (!value)
                continue;
            if (!value->IsIndirect)
                value->Parent = dict;
            dict->AppendValue(s->Dictionary()->GetIndexedKey(i), value);
        }
        // The data is taken from the source's ReadAll after the dictionary has been copied.
        copy->SetData(s->ReadAll());
        owner.release();
        return copy;
    }
    }
    return nullptr;
}

void TPdfDocument::CopyPageFromDocument(const TPdfDocument &source, int sourcePosition,
                                        int destinationPosition) {
    // sourcePosition must be within both the source's count and its PageList, and its entry must
    // hold a page.
    if (sourcePosition < 0 || sourcePosition > source.PagesCount() - 1 ||
        sourcePosition >= static_cast<int>(source.PageList.size()) ||
        !source.PageList[static_cast<std::size_t>(sourcePosition)].Page)
        throw platform::Exception(QStringLiteral("Invalid source page number"));
    // destinationPosition may equal the count, which appends the copy after the last page.
    if (destinationPosition < 0 || destinationPosition > m_pagesCount ||
        destinationPosition > static_cast<int>(PageList.size()))
        throw platform::Exception(QStringLiteral("Invalid destination page number"));
    TPdfDictionaryObject *pages = Pages();
    if (!pages)
        throw platform::Exception(QStringLiteral("Invalid pages object."));

    const TPdfPageEntry &from = source.PageList[static_cast<std::size_t>(sourcePosition)];
    // The current page is closed first: its position may be the one the copy goes to.
    releaseCurrentPage();

    // The new page is entered under the source page's number before anything is copied. References
    // back to the source page, such as an annotation's /P, then resolve to the copy instead of
    // being dropped.
    TPdfDictionaryObject *page = CreateIndirectDictionary();
    m_copyMap.clear();
    // Each call starts a fresh map, so an object shared by two pages copied in separate calls is
    // copied once for each call.
    m_copyDepth = 0;
    m_copyMap[{from.ObjectNumber, from.GenerationNumber}] = page;
    try {
        for (int i = 0; i < from.Page->ItemCount(); ++i) {
            const QByteArray &key = from.Page->GetIndexedKey(i);
            if (key == "Parent" || key == "B")
                continue;
            TPdfObject *value = CopyObject(source, from.Page->GetIndexedItem(i));
            if (!value)
                continue;
            if (!value->IsIndirect)
                value->Parent = page;
            page->AddValue(key, value);
        }
    } catch (...) {
        m_copyMap.clear();
        page->IsDeleted = true;
        throw;
    }
    m_copyMap.clear();

    ++m_pagesCount;
    // /Parent is set only after the copy, since the source's /Parent entry is skipped above.
    page->AddValue("Parent", pages);
    // The count is raised only when /Count is held directly as a number.
    if (auto *count = pages->ValueByKey("Count"); count && count->ObjectType() == otNumeric)
        static_cast<TPdfNumericObject *>(count)->SetIntegerValue(
            static_cast<TPdfNumericObject *>(count)->IntegerValue() + 1);
    // Inserting at destinationPosition shifts the entries from that position on by one.
    PageList.insert(PageList.begin() + destinationPosition,
                    {page, page->ID.ObjectNumber, page->ID.GenerationNumber});
    SetCurrentPageNumber(destinationPosition);
}

} // namespace pdf
