#pragma once
// Which indirect objects a set of starting objects still reaches through references.
#include "pdf/objects/PdfObjectTable.h"

#include <unordered_set>
#include <vector>

namespace pdf {

// The indirect objects reached from the roots (roots included) by following every reference in
// their values, arrays, dictionaries and stream dictionaries. Deleted objects and `barrier` are
// never entered. References resolve as GetObjectByLink does: to the first object with the number.
std::unordered_set<const TPdfObject *> ReachableObjects(const TPdfObjectTable &table,
                                                        const std::vector<TPdfObject *> &roots,
                                                        const TPdfObject *barrier);

} // namespace pdf
