#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

// A bounded set of threads for slow work (password hashing, picture decoding), apart
// from the transport's threads. Work is queued under a key (an account, a client
// address); the keys take turns, so one key's pile of work does not hold up the others,
// and a key runs at most `perKey` pieces at once. With a spacing, a key's pieces start at
// least that long apart: a rate cap that delays and never refuses. Urgent work goes ahead
// of its key's other work and is not held by the spacing.
class WorkPool {
public:
    using Clock = std::chrono::steady_clock;
    struct Options {
        std::string name;
        unsigned threads = 2;
        unsigned perKey = 1;
        // How long after a piece of this key starts the next may start (none: zero).
        std::function<Clock::duration(const std::string& key)> spacing;
        std::size_t maxQueued = 8192;
        // Asked outside the pool's lock before a key's piece (not urgent) starts, for a limit
        // other processes share: zero lets it start, anything else puts it back to wait that long.
        std::function<Clock::duration(const std::string& key)> gate;
    };

    explicit WorkPool(Options options);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False (nothing queued) when the queue is full or the pool has stopped.
    bool submit(const std::string& key, bool urgent, std::function<void()> work);
    // Drops the work still queued and waits for the running pieces.
    void discardQueued();
    // Stops the threads after the running pieces; queued work is dropped.
    void stop();

    std::size_t queued() const;

private:
    struct Key {
        std::deque<std::function<void()>> urgent;
        std::deque<std::function<void()>> normal;
        unsigned running = 0;
        Clock::time_point next{};
        bool inTurn = false;
        bool hasWork() const { return !urgent.empty() || !normal.empty(); }
    };
    void run();
    // The next piece that may start now, or none (then `wake` says when to look again).
    bool pick(std::function<void()>& work, std::string& key, Clock::time_point& wake, bool& urgent);
    void forgetIdleKeys(Clock::time_point now);

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::unordered_map<std::string, Key> m_keys;
    std::deque<std::string> m_turns; // keys with queued work, in turn
    std::size_t m_queued = 0;
    unsigned m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Where a request runs: on the transport thread that read it (no pool) or on a pool,
// under a key.
struct WorkPlacement {
    WorkPool* pool = nullptr;
    std::string key;
    bool urgent = false;
};

} // namespace server
