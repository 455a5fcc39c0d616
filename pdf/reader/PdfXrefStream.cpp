/*
 * Turns decoded cross-reference stream bytes into entries, and decoded object stream bytes into
 * numbered objects. ReadXrefStreamEntries takes the row widths from /W and the numbered ranges
 * from /Index (or /Size), then reads fixed-size rows. It appends in-use entries (type 1, an
 * offset) and compressed ones (type 2, a stream number and index) to the caller's vector.
 * ParseObjectStream reads the header's number and offset pairs, then parses only the objects whose
 * numbers are in wanted, charging the shared budget. It returns them in header order.
 */
#include "pdf/reader/PdfXrefStream.h"

#include "pdf/reader/PdfParser.h"
#include "platform/Exception.h"

#include <limits>

namespace pdf {
namespace {

[[noreturn]] void fail(const char *text) {
    throw platform::Exception(QString::fromLatin1(text));
}

std::int64_t integerItem(const TPdfArrayObject &array, int i) {
    const TPdfObject *v = array.GetIndexedItem(i);
    if (v->ObjectType() != otNumeric)
        fail("Invalid cross-reference stream");
    return static_cast<const TPdfNumericObject *>(v)->IntegerValue();
}

// Reads width bytes starting at at as a big-endian unsigned number, and a width of 0 gives 0; for
// example, bytes 01 02 with width 2 give 258. The caller keeps at + width within data.
std::uint64_t field(const QByteArray &data, qsizetype at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

} // namespace

void ReadXrefStreamEntries(const TPdfDictionaryObject &dict, const QByteArray &data,
                           std::vector<TPdfXrefEntry> &entries, std::size_t maxEntries) {
    const TPdfObject *w = dict.ValueByKey("W");
    if (!w || w->ObjectType() != otArray || static_cast<const TPdfArrayObject *>(w)->ItemCount() < 3)
        fail("Invalid cross-reference stream widths");
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        const std::int64_t v = integerItem(*static_cast<const TPdfArrayObject *>(w), i);
        // A width above 8 would shift bits out of the 64-bit value that field builds.
        if (v < 0 || v > 8)
            fail("Invalid cross-reference stream widths");
        widths[i] = static_cast<int>(v);
    }
    const int rowSize = widths[0] + widths[1] + widths[2];
    // Rows of zero bytes would never move at forward, so the row loop would be bounded only by the
    // claimed count.
    if (rowSize == 0)
        fail("Invalid cross-reference stream widths");

    std::vector<std::pair<std::int64_t, std::int64_t>> sections; // (first number, count)
    if (const TPdfObject *index = dict.ValueByKey("Index")) {
        if (index->ObjectType() != otArray || static_cast<const TPdfArrayObject *>(index)->ItemCount() % 2)
            fail("Invalid cross-reference stream index");
        auto *array = static_cast<const TPdfArrayObject *>(index);
        for (int i = 0; i < array->ItemCount(); i += 2)
            sections.push_back({integerItem(*array, i), integerItem(*array, i + 1)});
    } else {
        const TPdfObject *size = dict.ValueByKey("Size");
        if (!size || size->ObjectType() != otNumeric)
            fail("Invalid cross-reference stream size");
        // Without /Index there is one range, numbered from 0, of /Size entries.
        sections.push_back({0, static_cast<const TPdfNumericObject *>(size)->IntegerValue()});
    }

    qsizetype at = 0;
    for (const auto &[start, count] : sections) {
        // This keeps start + count within int32, so the object number cast below cannot overflow;
        // for example, start 2147483600 with count 100 is refused.
        if (start < 0 || count < 0 || start > std::numeric_limits<std::int32_t>::max() - count)
            fail("Invalid cross-reference stream index");
        // Rows past the end of the data are missing; the entries read so far stand.
        for (std::int64_t k = 0; k < count && at + rowSize <= data.size(); ++k, at += rowSize) {
            // With a zero type width every row counts as type 1.
            const std::uint64_t type = widths[0] ? field(data, at, widths[0]) : 1;
            const std::uint64_t second = field(data, at + widths[0], widths[1]);
            const std::uint64_t third = field(data, at + widths[0] + widths[1], widths[2]);
            TPdfXrefEntry e;
            if (type == 1) {
                if (second > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                    fail("Object offset outside the file");
                e.offset = static_cast<qint64>(second);
            } else if (type == 2) {
                // The number is the range start plus the row's place in it; type 1 rows leave id
                // unset, and the loader reads it from the object header instead.
                const auto number = static_cast<std::int32_t>(start + k);
                // A stream number of 0 is refused because an objectStream of 0 marks an
                // uncompressed entry in the loader.
                if (number == 0 || second == 0 ||
                    second > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
                    third > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    fail("Invalid compressed object entry");
                e.id = {number, 0};
                e.objectStream = static_cast<std::int32_t>(second);
                e.streamIndex = static_cast<std::int32_t>(third);
            } else {
                continue; // free, or a type later versions may define: a null object
            }
            if (entries.size() >= maxEntries)
                fail("Too many cross-reference entries");
            entries.push_back(e);
        }
    }
}

std::vector<std::pair<std::int32_t, std::unique_ptr<TPdfObject>>>
ParseObjectStream(const QByteArray &data, std::int64_t count, std::int64_t first,
                  const std::set<std::int32_t> &wanted, TObjectBudget &budget) {
    // Each pair takes at least four bytes ("1 0 "), so a larger count cannot be true.
    if (count < 0 || first < 0 || first > data.size() || count > first / 4 + 1)
        fail("Invalid object stream header");
    using Place = std::pair<std::int32_t, qint64>;
    using Parsed = std::pair<std::int32_t, std::unique_ptr<TPdfObject>>;
    // Both vectors are charged to the budget before memory is reserved, so a large count is
    // refused before it allocates.
    budget.Take(count * static_cast<std::int64_t>(sizeof(Place) + sizeof(Parsed)));
    TPdfParser header(data);
    std::vector<Place> places;
    places.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t number = header.ParseInteger();
        const std::int64_t offset = header.ParseInteger();
        // The pairs must end before /First, and each offset counts from /First and must land
        // inside the data; for example, with First 20 and offset 5 the object is parsed at byte
        // 25.
        if (header.Pos() > first || number <= 0 || number > std::numeric_limits<std::int32_t>::max() ||
            offset < 0 || offset > data.size() - first)
            fail("Invalid object stream header");
        places.push_back({static_cast<std::int32_t>(number), first + offset});
    }
    std::vector<Parsed> objects;
    objects.reserve(places.size());
    TPdfParser values(data, &budget);
    // Objects whose offsets overlap would be parsed again and again: the bytes parsed are bounded.
    qint64 parseLeft = 2 * static_cast<qint64>(data.size()) + 65536;
    for (const auto &[number, at] : places) {
        // An object no entry wants keeps a null slot, so that indexes still follow the header's
        // order when the loader looks them up by streamIndex.
        if (!wanted.count(number)) {
            objects.push_back({number, nullptr});
            continue;
        }
        values.Seek(at);
        std::unique_ptr<TPdfObject> value = values.ParseValue(nullptr);
        parseLeft -= values.Pos() - at;
        if (parseLeft < 0)
            fail("Object stream values overlap");
        // The value is detached from the parser's context so that it can stand alone as a
        // top-level object of the document.
        value->Parent = nullptr;
        objects.push_back({number, std::move(value)});
    }
    return objects;
}

} // namespace pdf
