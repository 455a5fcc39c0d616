/*
 * Estimates how much memory parsed PDF objects take, and sets the object budget of one load.
 * StoredSize and EntrySize add fixed overheads to sizeof and to the bytes of strings and names.
 * Those sizes go to TObjectBudget::Take, which throws through Refuse once the limit is passed.
 * LoadObjectLimit derives that limit from the stream limit and the file size.
 */
#include "pdf/reader/PdfLoadLimits.h"

#include "pdf/filters/PdfFilters.h"

#include <algorithm>
#include <limits>

namespace pdf {
namespace {

// What the allocator adds to every block, and what a QByteArray's data block carries besides its
// bytes.
constexpr qint64 kAllocation = 16;
constexpr qint64 kByteArrayData = 32;
// A container's slot, counted twice: vectors keep up to as much room again as they use.
constexpr qint64 kSlot = 2 * sizeof(void *);

// An empty array counts nothing; any other array adds its bytes plus the data block's header.
qint64 bytesSize(const QByteArray &bytes) {
    return bytes.isEmpty() ? 0 : bytes.size() + kByteArrayData;
}

// On a 64-bit build kSlot is 16, so every object counts as its sizeof plus 32 bytes.
template <class T> constexpr qint64 objectSize() {
    return static_cast<qint64>(sizeof(T)) + kAllocation + kSlot;
}

} // namespace

void TObjectBudget::Refuse() const {
    throw TLoadLimitError(QString::fromUtf8("Obiekty odczytane z pliku PDF zajmują w pamięci więcej niż "
                                            "dopuszczalny rozmiar (%1).")
                              .arg(SizeLimitText(m_limit)));
}

// For example, streamLimit 256 MiB and a 1 MiB file give 64 MiB + 128 MiB = 192 MiB. A 1000-byte
// file with streamLimit 0 gives 128000 bytes, which rounds up to 1 MiB. A negative stream limit
// adds nothing.
qint64 LoadObjectLimit(qint64 streamLimit, qint64 fileSize) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 perFileByte = 128;
    const qint64 base = std::max<qint64>(streamLimit / 4, 0);
    constexpr qint64 megabyte = 1024 * 1024;
    // The multiplication saturates at the largest qint64 instead of overflowing.
    const qint64 proportional = fileSize > most / perFileByte ? most : fileSize * perFileByte;
    // When the sum plus the rounding slack cannot fit in qint64, the limit is the largest value,
    // so the addition and rounding below never overflow.
    if (proportional > most - base - megabyte)
        return most;
    // In whole megabytes, as the message gives it.
    const qint64 limit = base + proportional;
    return (limit + megabyte - 1) / megabyte * megabyte;
}

qint64 StoredSize(const TPdfObject &value) {
    switch (value.ObjectType()) {
    case otBoolean:
        return objectSize<TPdfBooleanObject>();
    case otNumeric:
        return objectSize<TPdfNumericObject>();
    case otString:
        return objectSize<TPdfStringObject>() + bytesSize(static_cast<const TPdfStringObject &>(value).Value);
    case otName:
        return objectSize<TPdfNameObject>() + bytesSize(static_cast<const TPdfNameObject &>(value).Value);
    case otArray:
        return objectSize<TPdfArrayObject>();
    case otDictionary:
        return objectSize<TPdfDictionaryObject>();
    case otStream:
        // A stream counts its own object, its dictionary object and two more allocations.
        return objectSize<TPdfStreamObject>() + objectSize<TPdfDictionaryObject>() + 2 * kAllocation;
    case otNull:
        return objectSize<TPdfNullObject>();
    case otLink:
        return objectSize<TPdfLink>();
    }
    // Reached only for a type value outside the listed cases.
    return objectSize<TPdfObject>();
}

qint64 EntrySize(const QByteArray &key) {
    return 2 * static_cast<qint64>(sizeof(TPdfDictionaryItem)) + bytesSize(key);
}

TLoadLimitError RepeatedPagesError(int limit) {
    return TLoadLimitError(QString::fromUtf8("Drzewo stron pliku PDF powtarza strony więcej razy niż "
                                             "dopuszczalna liczba kopii stron (%1).")
                               .arg(limit));
}

} // namespace pdf
