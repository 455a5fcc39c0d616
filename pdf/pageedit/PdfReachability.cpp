/*
 * Walks from the roots with an explicit stack, following links through the table, array items,
 * dictionary values and each stream's dictionary, and collects every indirect object it meets.
 * Direct values are walked but not recorded. An indirect object is pushed only the first time it
 * is met, which ends cycles.
 */
#include "pdf/pageedit/PdfReachability.h"

namespace pdf {

std::unordered_set<const TPdfObject *> ReachableObjects(const TPdfObjectTable &table,
                                                        const std::vector<TPdfObject *> &roots,
                                                        const TPdfObject *barrier) {
    std::unordered_set<const TPdfObject *> reached;
    // A work list, not recursion: deep nesting and long reference chains cannot exhaust the stack.
    std::vector<const TPdfObject *> work;
    auto enter = [&](const TPdfObject *o) {
        // Nothing reachable only through the barrier or through a deleted object counts as
        // reached.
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
        case otLink:
            enter(table.GetObjectByLink(static_cast<const TPdfLink *>(o)));
            break;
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
