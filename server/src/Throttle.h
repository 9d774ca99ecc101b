#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Failed attempts per key (an account, a client address) with a growing wait: after
// `freeAttempts` failures each further attempt must wait 1 s, 2 s, 4 s, ... up to
// maxWait after the last failure. A key with no failure for `forget` starts afresh.
class BackOff {
public:
    using Clock = std::chrono::steady_clock;
    // At most maxInFlight attempts of one key are let through at the same time, so that a
    // burst of parallel guesses cannot all slip in before the first failure counts.
    BackOff(unsigned freeAttempts, unsigned maxInFlight, std::chrono::seconds maxWait, std::chrono::seconds forget);

    // Begins an attempt; false (nothing begun) while the key must wait. Every attempt
    // begun ends with finished().
    bool tryAttempt(const std::string& key);
    // A failed attempt counts towards the wait; a successful one, with clear, forgets
    // the key's failures.
    void finished(const std::string& key, bool failed, bool clear = false);
    // Seconds the key must still wait (0: it may try now).
    double waitSeconds(const std::string& key);

private:
    struct Entry {
        unsigned failures = 0;
        unsigned inFlight = 0;
        Clock::time_point last;
    };
    Clock::duration waitOf(const Entry& e) const;
    void prune(Clock::time_point now);

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    unsigned m_free;
    unsigned m_maxInFlight;
    std::chrono::seconds m_maxWait;
    std::chrono::seconds m_forget;
};

// At most `count` uses per key in a window that opens with the key's first use.
class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    RateLimit(unsigned count, std::chrono::seconds window);
    // Takes a use; false (nothing taken) when the key has used up its window.
    bool take(const std::string& key);

private:
    struct Entry {
        unsigned used = 0;
        Clock::time_point start;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    unsigned m_count;
    std::chrono::seconds m_window;
};

} // namespace server
