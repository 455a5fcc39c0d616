#pragma once
// Cross-reference entries of a file and the two kinds of PDF 1.5 storage: cross-reference streams
// and object streams.
#include "pdf/objects/PdfObjects.h"
#include "pdf/reader/PdfLoadLimits.h"

#include <QByteArray>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace pdf {

struct TPdfXrefEntry {
    bool consumed = false;         // read as another stream's /Length; not loaded by itself
    qint64 offset = 0;             // of an object stored by itself
    TPdfObjectNumber id{0, 0};     // 0 when a newer entry took the number
    std::int32_t objectStream = 0; // > 0: the object is number `streamIndex` of that object stream
    std::int32_t streamIndex = 0;
};

// Appends the in-use entries of a cross-reference stream (its dictionary and decoded data): /W
// field widths, /Index subsections (else 0 and /Size). Free entries and unknown types add nothing.
// Raises platform::Exception for invalid /W or /Index and when `entries` would pass maxEntries.
void ReadXrefStreamEntries(const TPdfDictionaryObject &dict, const QByteArray &data,
                           std::vector<TPdfXrefEntry> &entries, std::size_t maxEntries);

// The objects of an object stream's decoded data: /N pairs of object number and offset before
// /First, each value at /First plus its offset. Only objects whose numbers are `wanted` are parsed;
// the others stay null in their places. The header and the values count against the budget.
// Raises platform::Exception when the header or a parsed value is damaged or out of bounds.
std::vector<std::pair<std::int32_t, std::unique_ptr<TPdfObject>>>
ParseObjectStream(const QByteArray &data, std::int64_t count, std::int64_t first,
                  const std::set<std::int32_t> &wanted, TObjectBudget &budget);

} // namespace pdf
