/*
 * Keeps per-key limits in this process's memory: growing waits after failures, uses per window,
 * and keys seen lately. Each public call locks its object's mutex and looks the key up in an
 * LruTable, which also makes the key the most recent. Nothing expires on a timer; age is judged
 * against the steady clock when a key is asked about.
 */
#include "Throttle.h"

#include <algorithm>

namespace server {

MemoryBackOff::MemoryBackOff(unsigned freeAttempts, std::chrono::seconds maxWait, std::chrono::seconds forget,
                             std::size_t capacity)
    : m_table(capacity), m_free(freeAttempts), m_maxWait(maxWait), m_forget(forget) {}

unsigned MemoryBackOff::current(const Entry& e, Clock::time_point now) const {
    return now - e.last > m_forget ? 0 : e.failures;
}

MemoryBackOff::Clock::duration MemoryBackOff::waitOf(const Entry& e) const {
    if (e.failures < m_free) return Clock::duration::zero();
    // With m_free 5, the fifth failure gives 1 s, the sixth 2 s and the eighth 8 s, until
    // m_maxWait cuts it. The cap of 20 doublings keeps the shift in range however many failures
    // are counted.
    unsigned doublings = std::min(e.failures - m_free, 20u);
    auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1LL << doublings));
    return std::min<Clock::duration>(wait, m_maxWait);
}

bool MemoryBackOff::mayTry(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = m_table.find(key);
    if (!e) return true;
    auto now = Clock::now();
    if (current(*e, now) == 0) return true;
    return now >= e->last + waitOf(*e);
}

void MemoryBackOff::failed(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    // Held back means at least the free attempts failed and are not forgotten yet.
    Entry* e = m_table.touch(key, [&](const Entry& old) { return current(old, now) >= m_free; });
    // Every key the table holds is held back: this one goes uncounted rather than
    // freeing one of them.
    if (!e) return;
    // A new or forgotten entry counts as 0 and so becomes 1; the old total is not carried on.
    e->failures = current(*e, now) + 1;
    e->last = now;
}

void MemoryBackOff::succeeded(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table.erase(key);
}

unsigned MemoryBackOff::failures(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = m_table.find(key);
    return e ? current(*e, Clock::now()) : 0;
}

double MemoryBackOff::waitSeconds(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = m_table.find(key);
    if (!e) return 0;
    auto now = Clock::now();
    if (current(*e, now) == 0) return 0;
    auto left = e->last + waitOf(*e) - now;
    return left > Clock::duration::zero() ? std::chrono::duration<double>(left).count() : 0;
}

MemoryRateLimit::MemoryRateLimit(unsigned count, std::chrono::seconds window, std::size_t capacity)
    : m_table(capacity), m_count(count), m_window(window) {}

bool MemoryRateLimit::take(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    auto used = [&](const Entry& e) { return now - e.start > m_window ? 0u : e.used; };
    Entry* e = m_table.touch(key, [&](const Entry& old) { return used(old) >= m_count; });
    // Full of keys that are used up: a new key is refused too, so that none of them is
    // freed by making new ones.
    if (!e) return false;
    // A new key or one whose window has passed opens a window now. Later uses leave start alone:
    // with a count of 3, the fourth use is refused until more than m_window after the first.
    if (used(*e) == 0) {
        e->used = 0;
        e->start = now;
    }
    if (e->used >= m_count) return false;
    ++e->used;
    return true;
}

MemoryRecentKeys::MemoryRecentKeys(std::chrono::seconds lifetime, std::size_t capacity)
    : m_table(capacity), m_lifetime(lifetime) {}

void MemoryRecentKeys::remember(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // No entry is worth keeping over a new one here, so a full table drops its least recently used
    // key.
    if (Entry* e = m_table.touch(key, [](const Entry&) { return false; })) e->seen = Clock::now();
}

bool MemoryRecentKeys::contains(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = m_table.find(key);
    // Asking moves the key up in the table but leaves seen as it was, so only remember extends the
    // lifetime.
    return e && Clock::now() - e->seen <= m_lifetime;
}

} // namespace server
