/*
 * Renders the listed pictures on a private thread pool before they are asked for, within a window
 * of renders and a memory budget. The constructor prices every request from its photo header in
 * parallel, then starts renders in list order under m_lock. Each worker, when done, swaps its peak
 * price for its encoded size and starts more. Take drops the matching entry and every earlier one,
 * then waits on its future outside the lock. The destructor stops new starts, clears queued tasks
 * and waits for running ones.
 */
#include "photos/RenderAhead.h"

#include "photos/MemoryBudget.h"
#include "photos/PhotoGeometry.h"
#include "photos/PhotoImageIO.h"

#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace photos {

EncodedPicture RenderRequest::Render() const {
    if (toWidth)
        return EncodePictureToWidth(photoPath, maxWidth, frame);
    return EncodeCaptionedPicture(photoPath, maxWidth, maxHeight, frame, caption);
}

qint64 RenderRequest::Memory() const {
    const QSize source = ReadPhotoSize(photoPath);
    // A photo whose size reads as empty is priced 0, so it never holds back the budget.
    if (source.isEmpty())
        return 0;
    const QSize picture =
        toWidth ? FitPhotoToWidth(source, maxWidth) : FitPhotoToLimits(source, maxWidth, maxHeight);
    return PictureMemory(photoPath, picture, frame);
}

RenderAhead::RenderAhead(QList<RenderRequest> requests, int window, qint64 budget) : m_budget(budget) {
    ReturnLargeBlocksWhenFreed();
    // One worker per core: the GUI thread only copies finished files into the document.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // With window 0 and eight pool threads, sixteen renders may be encoded or under way.
    m_window = window > 0 ? window : 2 * m_pool.maxThreadCount();
    std::vector<EntryPtr> entries;
    entries.reserve(size_t(requests.size()));
    for (auto &r : requests)
        entries.push_back(std::make_shared<Entry>(std::move(r)));
    // Every photo is priced from its header before the first render starts, on all cores: one
    // after another the headers would hold back the start, and read under the lock the workers.
    QtConcurrent::blockingMap(&m_pool, entries, [](EntryPtr &e) { e->price = e->request.Memory(); });
    m_entries.assign(entries.begin(), entries.end());
    QMutexLocker lock(&m_lock);
    startMoreLocked();
}

RenderAhead::~RenderAhead() {
    {
        QMutexLocker lock(&m_lock);
        m_stopping = true;
    }
    m_pool.clear();
    m_pool.waitForDone();
}

qint64 RenderAhead::PeakHeld() const {
    QMutexLocker lock(&m_lock);
    return m_peakHeld;
}

void RenderAhead::startMoreLocked() {
    if (m_stopping)
        return;
    for (const EntryPtr &e : m_entries) {
        if (m_inList >= m_window)
            break;
        if (e->started)
            continue;
        // In list order: a render that does not fit waits, and so do the ones after it.
        if (m_held > 0 && m_held + e->price > m_budget)
            break;
        m_held += e->price;
        m_peakHeld = std::max(m_peakHeld, m_held);
        ++m_inList;
        e->started = true;
        const EntryPtr entry = e;
        e->picture = QtConcurrent::run(&m_pool, [this, entry] {
            EncodedPicture picture = entry->request.Render();
            // Counting happens before the result is returned, so the held total is updated before
            // Take can receive the picture.
            finished(entry, picture.jpeg.size());
            return picture;
        });
    }
}

void RenderAhead::finished(const EntryPtr &entry, qint64 encodedBytes) {
    QMutexLocker lock(&m_lock);
    m_held -= entry->price;
    entry->finished = true;
    // A dropped entry's picture belongs to its taker, so only its price comes off and nothing is
    // added back.
    if (!entry->dropped) {
        entry->held = encodedBytes;
        m_held += entry->held;
    }
    startMoreLocked();
}

void RenderAhead::dropLocked(Entry &entry) {
    entry.dropped = true;
    if (!entry.started)
        return;
    // A started entry leaving the list frees a window slot even while its render still runs. An
    // unfinished one keeps its price in m_held until finished removes it.
    --m_inList;
    if (entry.finished) {
        m_held -= entry.held;
        entry.held = 0;
    }
}

std::optional<EncodedPicture> RenderAhead::Take(const RenderRequest &request) {
    EntryPtr entry;
    {
        QMutexLocker lock(&m_lock);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const EntryPtr &e) { return e->request == request; });
        if (it == m_entries.end()) {
            ++m_misses;
            return std::nullopt;
        }
        entry = *it;
        // Every entry up to and including the match leaves the list, so skipped requests stop
        // counting.
        for (auto drop = m_entries.begin(); drop != it + 1; ++drop)
            dropLocked(**drop);
        m_entries.erase(m_entries.begin(), it + 1);
        // A matched entry that never started is a miss, and its caller renders it on its own
        // thread.
        if (!entry->started) {
            ++m_misses;
            startMoreLocked();
            return std::nullopt;
        }
        startMoreLocked();
    }
    // The wait happens outside the lock, because the worker's finished call needs m_lock before it
    // returns.
    return entry->picture.result();
}

} // namespace photos
