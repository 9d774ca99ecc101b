/*
 * Keeps two kinds of per-key limits in memory, each behind its own mutex and timed by the steady
 * clock, so changes to the system time do not matter. BackOff pairs tryAttempt() with finished():
 * the first reserves a place in flight, the second gives it back and records the outcome from
 * which waitOf() derives the next wait. RateLimit only counts uses within a window and needs no
 * closing call.
 */
#include "Throttle.h"

#include <algorithm>

namespace server {

namespace {
// Beyond this many keys the stale ones are dropped, so that a flood of addresses cannot
// grow the table without end.
constexpr std::size_t kMaxKeys = 100000;
}

BackOff::BackOff(unsigned freeAttempts, unsigned maxInFlight, std::chrono::seconds maxWait, std::chrono::seconds forget)
    : m_free(freeAttempts), m_maxInFlight(maxInFlight), m_maxWait(maxWait), m_forget(forget) {}

// With m_free 3, the third failure brings a wait of 1 s, the fourth 2 s and the fifth 4 s. The
// doublings stop at 20 to keep the shift within range; m_maxWait caps the result.
BackOff::Clock::duration BackOff::waitOf(const Entry& e) const {
    if (e.failures < m_free) return Clock::duration::zero();
    unsigned doublings = std::min(e.failures - m_free, 20u);
    auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1LL << doublings));
    return std::min<Clock::duration>(wait, m_maxWait);
}

void BackOff::prune(Clock::time_point now) {
    if (m_entries.size() < kMaxKeys) return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Entries with attempts in flight stay, because finished() must still find them to count
        // them down.
        if (it->second.inFlight == 0 && now - it->second.last > m_forget) it = m_entries.erase(it);
        else ++it;
    }
}

bool BackOff::tryAttempt(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    prune(now);
    Entry& e = m_entries[key];
    // Forgetting happens here, on the key's next attempt, and not by a timer.
    if (e.failures > 0 && now - e.last > m_forget) e.failures = 0;
    if (e.failures > 0 && now < e.last + waitOf(e)) return false;
    if (e.inFlight >= m_maxInFlight) return false;
    ++e.inFlight;
    return true;
}

void BackOff::finished(const std::string& key, bool failed, bool clear) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    Entry& e = it->second;
    if (e.inFlight > 0) --e.inFlight;
    if (failed) {
        ++e.failures;
        e.last = Clock::now();
    } else if (clear) {
        e.failures = 0;
    }
    // An entry with nothing left to remember is dropped, so ordinary successful keys do not pile
    // up.
    if (e.failures == 0 && e.inFlight == 0) m_entries.erase(it);
}

// Reports only the wait from failures; a key held back by m_maxInFlight can still get 0.
double BackOff::waitSeconds(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return 0;
    auto left = it->second.last + waitOf(it->second) - Clock::now();
    return left > Clock::duration::zero() ? std::chrono::duration<double>(left).count() : 0;
}

RateLimit::RateLimit(unsigned count, std::chrono::seconds window) : m_count(count), m_window(window) {}

bool RateLimit::take(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    if (m_entries.size() >= kMaxKeys) {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (now - it->second.start > m_window) it = m_entries.erase(it);
            else ++it;
        }
        if (m_entries.size() >= kMaxKeys) m_entries.clear();
    }
    Entry& e = m_entries[key];
    if (e.used == 0 || now - e.start > m_window) {
        e.used = 0;
        e.start = now;
    }
    // A refused use changes nothing, so repeated tries do not prolong the window.
    if (e.used >= m_count) return false;
    ++e.used;
    return true;
}

} // namespace server
