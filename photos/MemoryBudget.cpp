/*
 * Reserve waits on one condition variable under one mutex until its rank is the lowest waiting and
 * its price fits beside what is held. Release, Stop and SetBudget each wake every waiter to check
 * again.
 */
#include "photos/MemoryBudget.h"

#include <algorithm>
#include <mutex>

#include <malloc.h>

namespace photos {

void ReturnLargeBlocksWhenFreed() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

bool MemoryBudget::Reserve(qint64 price, qint64 rank) {
    price = std::max<qint64>(0, price);
    std::unique_lock lock(m_lock);
    // The multiset keeps equal ranks, and erasing by this iterator removes only this reservation's
    // entry.
    const auto waiting = m_waiting.insert(rank);
    // With a budget of 100: holding 60, a price of 50 waits; holding 0, a price of 150 goes ahead.
    while (!m_stopped && (rank > *m_waiting.begin() || (m_held > 0 && m_held + price > m_budget)))
        m_changed.wait(lock);
    m_waiting.erase(waiting);
    // The next in rank may fit beside this one.
    m_changed.notify_all();
    if (m_stopped)
        return false;
    m_held += price;
    m_peakHeld = std::max(m_peakHeld, m_held);
    return true;
}

void MemoryBudget::Release(qint64 price) {
    std::unique_lock lock(m_lock);
    // A negative price is counted as zero here, as in Reserve, so the held total stays balanced.
    m_held -= std::max<qint64>(0, price);
    m_changed.notify_all();
}

void MemoryBudget::Stop() {
    std::unique_lock lock(m_lock);
    m_stopped = true;
    m_changed.notify_all();
}

void MemoryBudget::SetBudget(qint64 budget) {
    std::unique_lock lock(m_lock);
    m_budget = budget;
    m_changed.notify_all();
}

qint64 MemoryBudget::PeakHeld() const {
    std::unique_lock lock(m_lock);
    return m_peakHeld;
}

} // namespace photos
