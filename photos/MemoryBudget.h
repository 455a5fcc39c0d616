#pragma once
// Memory shared by decodes on several threads: each one reserves what it will hold before it
// starts and gives it back when done. A reservation waits while the total would go over the
// budget; one that alone needs more than the budget goes ahead once nothing else is held. Waiting
// reservations go in the order of their rank (lowest first), so a large one is never overtaken
// for good by small ones behind it.
#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <set>

namespace photos {

// Budgets count what decodes hold while they run. glibc raises its mmap threshold to the size of
// each large block freed, up to 32 MB, so a decoder's coefficient image would afterwards come
// from, and stay in, a worker's arena; with a fixed threshold such blocks go back to the system
// when freed. Called by every pool of decoding workers.
void ReturnLargeBlocksWhenFreed();

class MemoryBudget {
public:
    explicit MemoryBudget(qint64 budget) : m_budget(budget) {}
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    // Waits until `price` may be held and holds it. False, holding nothing, once Stop was called.
    bool Reserve(qint64 price, qint64 rank);
    void Release(qint64 price);
    // Refuses every reservation from now on, those waiting included.
    void Stop();

    void SetBudget(qint64 budget);
    // The most memory held at once, as counted.
    qint64 PeakHeld() const;

private:
    // The standard ones, which thread sanitizers see through.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::multiset<qint64> m_waiting; // ranks of the reservations waiting
    qint64 m_budget;
    qint64 m_held = 0;
    qint64 m_peakHeld = 0;
    bool m_stopped = false;
};

// Holds a reservation for a scope; Held() tells whether it was granted.
class MemoryReservation {
public:
    MemoryReservation(MemoryBudget &budget, qint64 price, qint64 rank)
        : m_budget(budget), m_price(price), m_held(budget.Reserve(price, rank)) {}
    ~MemoryReservation() {
        if (m_held)
            m_budget.Release(m_price);
    }
    MemoryReservation(const MemoryReservation &) = delete;
    MemoryReservation &operator=(const MemoryReservation &) = delete;
    bool Held() const { return m_held; }

private:
    MemoryBudget &m_budget;
    qint64 m_price;
    bool m_held;
};

} // namespace photos
