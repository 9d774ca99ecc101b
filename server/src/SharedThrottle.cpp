/*
 * Keeps login back-off, rate limits, recent keys and pacing in the database table guard_counts, so
 * that processes sharing the database share the limits. Each guard owns the rows of its kind, one
 * per key, and reads count, since_ms and last_ms in its own way. Changes are single upsert
 * statements, so two processes acting on the same key cannot overwrite each other's count. Times
 * are wall-clock milliseconds, because a steady clock means nothing to another machine.
 */
#include "SharedThrottle.h"

#include <algorithm>

namespace server {

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Deletes by age across every kind, so longest must be no shorter than the longest time any guard
// still needs its rows.
void forgetSharedGuards(Database& db, std::chrono::seconds longest) {
    db.prepare("DELETE FROM guard_counts WHERE last_ms < ?")
        .bind(1, wallClockMs() - std::chrono::duration_cast<std::chrono::milliseconds>(longest).count())
        .run();
}

SharedBackOff::SharedBackOff(DatabasePool& pool, std::string kind, unsigned freeAttempts, std::chrono::seconds maxWait,
                             std::chrono::seconds forget)
    : m_pool(pool), m_kind(std::move(kind)), m_free(freeAttempts), m_maxWait(maxWait), m_forget(forget) {}

// Gives an empty entry both for a key without a row and for one whose last failure is older than
// m_forget. The old row stays; failed() restarts its count.
SharedBackOff::Entry SharedBackOff::read(const std::string& key, std::int64_t nowMs) {
    auto db = m_pool.borrow();
    Statement st = db->prepare("SELECT count, last_ms FROM guard_counts WHERE kind = ? AND key = ?");
    st.bind(1, m_kind).bind(2, key);
    if (!st.step()) return Entry{};
    Entry e{static_cast<unsigned>(st.integer(0)), st.integer(1)};
    if (nowMs - e.lastMs > std::chrono::duration_cast<std::chrono::milliseconds>(m_forget).count()) return Entry{};
    return e;
}

// Below m_free failures there is no wait; from there it starts at one second and doubles up to
// m_maxWait. With 5 free and a 300 second maximum, 4 failures give 0, 5 give 1 s, 6 give 2 s, and
// 14 would give 512 s but are held to 300 s. Capping the doublings at 20 keeps the shift from
// overflowing.
std::int64_t SharedBackOff::waitMs(unsigned failures) const {
    if (failures < m_free) return 0;
    unsigned doublings = std::min(failures - m_free, 20u);
    return std::min<std::int64_t>(1000LL << doublings,
                                  std::chrono::duration_cast<std::chrono::milliseconds>(m_maxWait).count());
}

// Only reads, so it reserves nothing: callers report the outcome through failed() or succeeded().
// With a 2 s wait after a failure at 10,000 ms, tries are allowed from 12,000 ms on.
bool SharedBackOff::mayTry(const std::string& key) {
    std::int64_t now = wallClockMs();
    Entry e = read(key, now);
    return e.failures == 0 || now >= e.lastMs + waitMs(e.failures);
}

// The age test in the statement matches the one in read(), so both agree on when a count has
// lapsed. Otherwise the count grows by one and since_ms keeps the time of the first failure.
void SharedBackOff::failed(const std::string& key) {
    std::int64_t now = wallClockMs();
    std::int64_t forget = std::chrono::duration_cast<std::chrono::milliseconds>(m_forget).count();
    auto db = m_pool.borrow();
    // A key whose failures are forgotten starts again at one.
    db->prepare("INSERT INTO guard_counts (kind, key, count, since_ms, last_ms) VALUES (?, ?, 1, ?, ?)"
                " ON CONFLICT (kind, key) DO UPDATE SET"
                " count = CASE WHEN ? - guard_counts.last_ms > ? THEN 1 ELSE guard_counts.count + 1 END,"
                " since_ms = CASE WHEN ? - guard_counts.last_ms > ? THEN ? ELSE guard_counts.since_ms END,"
                " last_ms = ?")
        .bind(1, m_kind).bind(2, key).bind(3, now).bind(4, now)
        .bind(5, now).bind(6, forget)
        .bind(7, now).bind(8, forget).bind(9, now)
        .bind(10, now)
        .run();
}

// Removing the row clears the whole count, so the key has all its free attempts again.
void SharedBackOff::succeeded(const std::string& key) {
    auto db = m_pool.borrow();
    db->prepare("DELETE FROM guard_counts WHERE kind = ? AND key = ?").bind(1, m_kind).bind(2, key).run();
}

unsigned SharedBackOff::failures(const std::string& key) { return read(key, wallClockMs()).failures; }

// Agrees with mayTry(): zero exactly when a try is allowed at that moment, otherwise the rest of
// the wait, such as 1.5 for 1500 ms.
double SharedBackOff::waitSeconds(const std::string& key) {
    std::int64_t now = wallClockMs();
    Entry e = read(key, now);
    if (e.failures == 0) return 0;
    std::int64_t left = e.lastMs + waitMs(e.failures) - now;
    return left > 0 ? static_cast<double>(left) / 1000.0 : 0;
}

SharedRateLimit::SharedRateLimit(DatabasePool& pool, std::string kind, unsigned count, std::chrono::seconds window)
    : m_pool(pool), m_kind(std::move(kind)), m_count(count), m_window(window) {}

// The window is fixed, measured from the use that opened it. With 3 uses an hour, the fourth is
// refused until more than 3,600,000 ms have passed since the first, and then counts as 1 in a new
// window. Refused uses change nothing, so they do not prolong the wait.
bool SharedRateLimit::take(const std::string& key) {
    std::int64_t now = wallClockMs();
    std::int64_t window = std::chrono::duration_cast<std::chrono::milliseconds>(m_window).count();
    auto db = m_pool.borrow();
    // One statement takes the use or leaves the row as it is: a window that has passed
    // opens again with this use; a full one is not updated, and then no row comes back.
    Statement st = db->prepare(
        "INSERT INTO guard_counts (kind, key, count, since_ms, last_ms) VALUES (?, ?, 1, ?, ?)"
        " ON CONFLICT (kind, key) DO UPDATE SET"
        " count = CASE WHEN ? - guard_counts.since_ms > ? THEN 1 ELSE guard_counts.count + 1 END,"
        " since_ms = CASE WHEN ? - guard_counts.since_ms > ? THEN ? ELSE guard_counts.since_ms END,"
        " last_ms = ?"
        " WHERE ? - guard_counts.since_ms > ? OR guard_counts.count < ?"
        " RETURNING count");
    // Placeholders are positional, so now and window are bound again for each place they appear;
    // the order must follow the SQL text.
    st.bind(1, m_kind).bind(2, key).bind(3, now).bind(4, now)
        .bind(5, now).bind(6, window)
        .bind(7, now).bind(8, window).bind(9, now)
        .bind(10, now)
        .bind(11, now).bind(12, window).bind(13, static_cast<std::int64_t>(m_count));
    bool taken = st.step();
    // Runs the statement to its end after the returned row; one key yields one row at most.
    while (taken && st.step()) {
    }
    return taken;
}

SharedRecentKeys::SharedRecentKeys(DatabasePool& pool, std::string kind, std::chrono::seconds lifetime)
    : m_pool(pool), m_kind(std::move(kind)), m_lifetime(lifetime) {}

// Seeing a key again only moves last_ms forward, which renews its full lifetime.
void SharedRecentKeys::remember(const std::string& key) {
    std::int64_t now = wallClockMs();
    auto db = m_pool.borrow();
    db->prepare("INSERT INTO guard_counts (kind, key, count, since_ms, last_ms) VALUES (?, ?, 1, ?, ?)"
                " ON CONFLICT (kind, key) DO UPDATE SET last_ms = excluded.last_ms")
        .bind(1, m_kind).bind(2, key).bind(3, now).bind(4, now)
        .run();
}

// Age is checked here, so an expired row counts as absent even before it is deleted. Looking a key
// up does not renew it.
bool SharedRecentKeys::contains(const std::string& key) {
    auto db = m_pool.borrow();
    Statement st = db->prepare("SELECT 1 FROM guard_counts WHERE kind = ? AND key = ? AND last_ms >= ?");
    st.bind(1, m_kind).bind(2, key)
        .bind(3, wallClockMs() - std::chrono::duration_cast<std::chrono::milliseconds>(m_lifetime).count());
    return st.step();
}

SharedPace::SharedPace(DatabasePool& pool, std::string kind, std::chrono::milliseconds interval)
    : m_pool(pool), m_kind(std::move(kind)), m_interval(interval) {}

// Zero means the caller has taken the start; anything else is how long to wait before claiming
// again. last_ms is the last start granted, and a refusal does not move it. With a 1000 ms
// interval and a start at 10,000, a claim at 10,400 gets 600 ms, and one at 11,000 succeeds.
std::chrono::milliseconds SharedPace::claim(const std::string& key) {
    std::int64_t now = wallClockMs();
    std::int64_t interval = m_interval.count();
    auto db = m_pool.borrow();
    {
        // One statement: the start is taken, or the row is left as it is and none comes back.
        Statement st = db->prepare("INSERT INTO guard_counts (kind, key, count, since_ms, last_ms) VALUES (?, ?, 1, ?, ?)"
                                   " ON CONFLICT (kind, key) DO UPDATE SET count = guard_counts.count + 1,"
                                   " last_ms = excluded.last_ms WHERE guard_counts.last_ms <= excluded.last_ms - ?"
                                   " RETURNING last_ms");
        st.bind(1, m_kind).bind(2, key).bind(3, now).bind(4, now).bind(5, interval);
        if (st.step()) return std::chrono::milliseconds::zero();
    }
    Statement last = db->prepare("SELECT last_ms FROM guard_counts WHERE kind = ? AND key = ?");
    last.bind(1, m_kind).bind(2, key);
    // The row can vanish between the two statements, for instance through forgetSharedGuards();
    // then the shortest wait is given.
    std::int64_t wait = last.step() ? last.integer(0) + interval - now : 1;
    // A clock ahead on another machine holds a key back at most one interval.
    return std::chrono::milliseconds(std::clamp<std::int64_t>(wait, 1, interval));
}

} // namespace server
