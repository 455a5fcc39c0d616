#include "pdf/pageedit/PdfReachability.h"

#include <map>
#include <utility>

namespace pdf {

std::unordered_set<const TPdfObject *> ReachableObjects(const TPdfObjectTable &table,
                                                        const std::vector<TPdfObject *> &roots,
                                                        const TPdfObject *barrier) {
    // One pass over the table instead of a linear search per reference.
    std::map<std::pair<std::int32_t, std::int32_t>, TPdfObject *> byId;
    for (const auto &o : table.ObjectList())
        byId.emplace(std::make_pair(o->ID.ObjectNumber, o->ID.GenerationNumber), o.get());

    std::unordered_set<const TPdfObject *> reached;
    // A work list, not recursion: deep nesting and long reference chains cannot exhaust the stack.
    std::vector<const TPdfObject *> work;
    auto enter = [&](const TPdfObject *o) {
        if (!o || o == barrier || o->IsDeleted)
            return;
        if (o->IsIndirect && !reached.insert(o).second)
            return;
        work.push_back(o);
    };
    for (TPdfObject *root : roots)
        enter(root);
    while (!work.empty()) {
        const TPdfObject *o = work.back();
        work.pop_back();
        switch (o->ObjectType()) {
        case otLink: {
            const TPdfObjectNumber &t = static_cast<const TPdfLink *>(o)->Target;
            auto it = byId.find({t.ObjectNumber, t.GenerationNumber});
            if (it != byId.end())
                enter(it->second);
            break;
        }
        case otArray: {
            auto *a = static_cast<const TPdfArrayObject *>(o);
            for (int i = 0; i < a->ItemCount(); ++i)
                enter(a->GetIndexedItem(i));
            break;
        }
        case otDictionary: {
            auto *d = static_cast<const TPdfDictionaryObject *>(o);
            for (int i = 0; i < d->ItemCount(); ++i)
                enter(d->GetIndexedItem(i));
            break;
        }
        case otStream:
            enter(static_cast<const TPdfStreamObject *>(o)->Dictionary());
            break;
        default:
            break;
        }
    }
    return reached;
}

} // namespace pdf
