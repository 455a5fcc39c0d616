/*
 * Keeps the document's indirect objects in creation order and finds them by (number, generation)
 * through a hash index that is built lazily. Objects enter either with the next free number
 * (AddIndirectObject) or with a number they already carry (AppendObject); both add to the index
 * while it is valid. At save time, renumber gives the live objects the numbers 1..N in list order
 * and records old-to-new numbers for RenumberedNumber. It then marks the index stale, so the next
 * lookup rebuilds it from the new IDs. The serializer runs only after that renumbering.
 */
#include "pdf/objects/PdfObjectTable.h"

#include "pdf/objects/PdfSerializer.h"

#include <algorithm>

namespace pdf {
namespace {

// Packs the number into the high 32 bits and the generation into the low 32, e.g. 5/2 gives
// 0x0000000500000002. Both are cast to uint32 first, so a negative generation cannot sign-extend
// into the number's half.
std::uint64_t indexKey(const TPdfObjectNumber &id) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.ObjectNumber)) << 32) |
           static_cast<std::uint32_t>(id.GenerationNumber);
}

} // namespace

TPdfObjectTable::TPdfObjectTable() = default;

// Frees the objects before the spool and crypt members go, because parked dictionaries and stream
// sources may refer to the spool file.
TPdfObjectTable::~TPdfObjectTable() {
    CloseIndirectObjects();
}

TPdfObject *TPdfObjectTable::ObjectAt(int index) const {
    // Range-checked, so the index fields' -1 ("none") yields null rather than an exception.
    if (index < 0 || index >= ObjectCount())
        return nullptr;
    return m_objects[static_cast<std::size_t>(index)].get();
}

int TPdfObjectTable::IndexOfObject(const TPdfObject *obj) const {
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].get() == obj)
            return static_cast<int>(i);
    return -1;
}

TPdfDictionaryObject *TPdfObjectTable::DictionaryAt(int index) const {
    TPdfObject *o = ObjectAt(index);
    return o && o->ObjectType() == otDictionary ? static_cast<TPdfDictionaryObject *>(o) : nullptr;
}

TPdfObject *TPdfObjectTable::AddIndirectObject(std::unique_ptr<TPdfObject> obj) {
    // The number is raised before use, so the first object of a new table gets 1.
    ++LastObjectNumber;
    obj->IsIndirect = true;
    obj->ID = {LastObjectNumber, 0};
    m_objects.push_back(std::move(obj));
    indexObject(m_objects.back().get());
    return m_objects.back().get();
}

TPdfObject *TPdfObjectTable::AppendObject(std::unique_ptr<TPdfObject> obj) {
    obj->IsIndirect = true;
    // Raising to the maximum, not assigning, keeps the counter monotonic when parsed objects
    // arrive out of order.
    LastObjectNumber = std::max(LastObjectNumber, obj->ID.ObjectNumber);
    m_objects.push_back(std::move(obj));
    indexObject(m_objects.back().get());
    return m_objects.back().get();
}

void TPdfObjectTable::indexObject(TPdfObject *obj) const {
    // While the index is stale nothing is recorded here; the next rebuildIndex picks the object up
    // from m_objects.
    if (m_indexValid)
        m_byNumber.emplace(indexKey(obj->ID), obj); // an earlier object with the ID stays first
}

void TPdfObjectTable::rebuildIndex() const {
    m_byNumber.clear();
    m_byNumber.reserve(m_objects.size());
    // The flag is set before the loop because indexObject only records objects while the index is
    // valid.
    m_indexValid = true;
    for (const auto &o : m_objects)
        indexObject(o.get());
}

TPdfDictionaryObject *TPdfObjectTable::CreateIndirectDictionary() {
    return AddIndirect(std::make_unique<TPdfDictionaryObject>(nullptr));
}

TPdfStreamObject *TPdfObjectTable::CreateIndirectStream() {
    return AddIndirect(std::make_unique<TPdfStreamObject>(nullptr));
}

TPdfObject *TPdfObjectTable::GetObjectByLink(const TPdfLink *link) const {
    return link ? GetObjectByNumber(link->Target) : nullptr;
}

TPdfObject *TPdfObjectTable::GetObjectByNumber(const TPdfObjectNumber &id) const {
    if (!m_indexValid)
        rebuildIndex();
    auto it = m_byNumber.find(indexKey(id));
    return it == m_byNumber.end() ? nullptr : it->second;
}

TPdfObject *TPdfObjectTable::Resolve(TPdfObject *obj) const {
    if (obj && obj->ObjectType() == otLink)
        return GetObjectByLink(static_cast<TPdfLink *>(obj));
    return obj;
}

TPdfDictionaryObject *TPdfObjectTable::ResolveDictionary(TPdfObject *obj) const {
    TPdfObject *o = Resolve(obj);
    return o && o->ObjectType() == otDictionary ? static_cast<TPdfDictionaryObject *>(o) : nullptr;
}

// Orders by object number first, then by generation, giving -1, 0 or 1.
int TPdfObjectTable::CompareObjectID(const TPdfObjectNumber &a, const TPdfObjectNumber &b) {
    if (a.ObjectNumber != b.ObjectNumber)
        return a.ObjectNumber < b.ObjectNumber ? -1 : 1;
    if (a.GenerationNumber != b.GenerationNumber)
        return a.GenerationNumber < b.GenerationNumber ? -1 : 1;
    return 0;
}

void TPdfObjectTable::CloseIndirectObjects() {
    m_objects.clear();
    m_byNumber.clear();
    // An empty index matches an empty list, so it counts as valid.
    m_indexValid = true;
}

TPdfSpoolFile &TPdfObjectTable::Spool() {
    // The spool file is created on first demand only.
    if (!m_spool)
        m_spool = std::make_unique<TPdfSpoolFile>();
    return *m_spool;
}

void TPdfObjectTable::renumber() {
    m_byNumber.clear();
    // IDs change below, so the old index would map stale keys.
    m_indexValid = false;
    // One row per object to start with; rows for larger old numbers are added up to rowLimit. For
    // example, 3 objects give rowLimit 1036.
    RenumberTable.assign(m_objects.size(), {});
    RenumberOverflow.clear();
    // Rows beyond this bound (numbers from a loaded file) go to the overflow map rather than
    // growing the table to an arbitrary size.
    const std::size_t rowLimit = m_objects.size() * 4 + 1024;
    std::int32_t k = 0;
    for (const auto &o : m_objects) {
        // Deleted objects take no number and keep their old ID, so links to them find no entry and
        // are written as null.
        if (o->IsDeleted)
            continue;
        ++k;
        const std::int32_t num = o->ID.ObjectNumber, gen = o->ID.GenerationNumber;
        // Worked example: live objects 3/0 and 12/0 with k = 1 and 2. Row 2 column 0 gets 1, and
        // the table grows to 12 rows so that row 11 column 0 gets 2. A generation above 9 or a
        // number below 1 goes to the overflow map. An old ID seen twice keeps the later object's
        // number.
        const bool inTable = num >= 1 && gen >= 0 && gen <= 9 && static_cast<std::size_t>(num) <= rowLimit;
        if (inTable) {
            if (static_cast<std::size_t>(num) > RenumberTable.size())
                RenumberTable.resize(static_cast<std::size_t>(num), {});
            RenumberTable[static_cast<std::size_t>(num - 1)][static_cast<std::size_t>(gen)] = k;
        } else {
            RenumberOverflow[{num, gen}] = k;
        }
        o->ID = {k, 0};
    }
}

std::int32_t TPdfObjectTable::RenumberedNumber(const TPdfObjectNumber &old) const {
    const std::int32_t num = old.ObjectNumber, gen = old.GenerationNumber;
    if (num >= 1 && gen >= 0 && gen <= 9 && static_cast<std::size_t>(num) <= RenumberTable.size()) {
        const std::int32_t n =
            RenumberTable[static_cast<std::size_t>(num - 1)][static_cast<std::size_t>(gen)];
        // A zero cell means no table entry, so the overflow map is still consulted before
        // returning 0.
        if (n)
            return n;
    }
    auto it = RenumberOverflow.find({num, gen});
    return it == RenumberOverflow.end() ? 0 : it->second;
}

void TPdfObjectTable::SaveToStream(QIODevice &device) {
    // Renumbering must come first: the serializer writes headers from the new IDs and links
    // through RenumberedNumber.
    renumber();
    TPdfSerializer serializer(*this, device);
    serializer.SaveToStream();
}

} // namespace pdf
