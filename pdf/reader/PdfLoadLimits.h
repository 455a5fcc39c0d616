#pragma once
// Limits of one load besides the decode limits: the memory the objects it builds may take, and
// the copies of pages that the page tree lists more than once.
#include "pdf/objects/PdfObjects.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

namespace pdf {

// A load refused because one of its limits ran out (or memory did first); the message names the
// limit. Not a damaged file.
class TLoadLimitError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Memory the objects of one load may take in the object model (values, dictionary entries,
// cross-reference entries), estimated as they are stored. Past it, TLoadLimitError.
class TObjectBudget {
public:
    explicit TObjectBudget(qint64 limit) : m_limit(limit), m_left(limit) {}
    void Take(qint64 bytes) {
        if (bytes > m_left)
            Refuse();
        m_left -= bytes;
    }
    [[noreturn]] void Refuse() const;
    qint64 Limit() const { return m_limit; }
    qint64 Left() const { return m_left; }

private:
    qint64 m_limit;
    qint64 m_left;
};

// The budget of a load: a quarter of the limit of one decoded stream, and 128 bytes for each byte
// of the file (rounded up to whole megabytes), so that large files whose objects are many still
// load while a small file cannot unpack into gigabytes of objects.
qint64 LoadObjectLimit(qint64 streamLimit, qint64 fileSize);

// Estimated memory of one value by itself (not what a container holds): the object, its allocation
// and the slot of its container, and the bytes of a string or name.
qint64 StoredSize(const TPdfObject &value);
// Estimated memory of one dictionary entry's key and slot.
qint64 EntrySize(const QByteArray &key);
// Estimated memory of one cross-reference entry with its places in the loader's tables.
inline constexpr qint64 kXrefEntrySize = 160;

// The refusal of a page tree that lists its pages more often than `limit` extra times.
TLoadLimitError RepeatedPagesError(int limit);

} // namespace pdf
