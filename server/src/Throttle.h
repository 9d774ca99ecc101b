#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// The limit tables against guessing and mass requests. Each is an interface so that a
// table can live where several service processes see the same counts; the Memory ones
// keep them in this process. A memory table holds at most `capacity` keys: when full it
// drops the least recently used key that is not currently limited, so that a flood of
// new keys never frees a key that is held back.

// Failed attempts per key (an account with a client address, a client address) with a
// growing wait: after `freeAttempts` failures each further attempt must wait 1 s, 2 s,
// 4 s, ... up to maxWait after the last failure. A key with no failure for `forget`
// starts afresh.
class BackOff {
public:
    virtual ~BackOff() = default;
    // False while the key must wait.
    virtual bool mayTry(const std::string& key) = 0;
    virtual void failed(const std::string& key) = 0;
    // Forgets the key's failures.
    virtual void succeeded(const std::string& key) = 0;
    // Failures counted and not yet forgotten.
    virtual unsigned failures(const std::string& key) = 0;
    // Seconds the key must still wait (0: it may try now).
    virtual double waitSeconds(const std::string& key) = 0;
};

// At most `count` uses per key in a window that opens with the key's first use.
class RateLimit {
public:
    virtual ~RateLimit() = default;
    // Takes a use; false (nothing taken) when the key has used up its window.
    virtual bool take(const std::string& key) = 0;
};

// Keys seen recently (e.g. an account with a client address it logged in from).
class RecentKeys {
public:
    virtual ~RecentKeys() = default;
    virtual void remember(const std::string& key) = 0;
    virtual bool contains(const std::string& key) = 0;
};

// Least recently used order over keys; the front is the most recent.
template <class Entry>
class LruTable {
public:
    explicit LruTable(std::size_t capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

    Entry* find(const std::string& key) {
        auto it = m_map.find(key);
        if (it == m_map.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second.position);
        return &it->second.entry;
    }
    // The key's entry, made when missing; nullptr when the table is full and no entry
    // near the old end may go (keep(entry) true for all of them).
    template <class Keep>
    Entry* touch(const std::string& key, Keep keep) {
        if (Entry* e = find(key)) return e;
        if (m_map.size() >= m_capacity && !evictOne(keep)) return nullptr;
        m_order.push_front(key);
        auto& node = m_map[key];
        node.position = m_order.begin();
        return &node.entry;
    }
    void erase(const std::string& key) {
        auto it = m_map.find(key);
        if (it == m_map.end()) return;
        m_order.erase(it->second.position);
        m_map.erase(it);
    }
    std::size_t size() const { return m_map.size(); }

private:
    template <class Keep>
    bool evictOne(Keep keep) {
        // Kept entries met on the way move to the front, so the next search starts past
        // them; the search is bounded so a table full of limited keys stays cheap.
        for (std::size_t scanned = 0; scanned < kScan && !m_order.empty(); ++scanned) {
            auto last = std::prev(m_order.end());
            auto it = m_map.find(*last);
            if (!keep(it->second.entry)) {
                m_map.erase(it);
                m_order.erase(last);
                return true;
            }
            m_order.splice(m_order.begin(), m_order, last);
        }
        return false;
    }
    static constexpr std::size_t kScan = 1024;
    struct Node {
        Entry entry;
        std::list<std::string>::iterator position;
    };
    std::size_t m_capacity;
    std::list<std::string> m_order;
    std::unordered_map<std::string, Node> m_map;
};

class MemoryBackOff final : public BackOff {
public:
    using Clock = std::chrono::steady_clock;
    MemoryBackOff(unsigned freeAttempts, std::chrono::seconds maxWait, std::chrono::seconds forget,
                  std::size_t capacity = 100000);
    bool mayTry(const std::string& key) override;
    void failed(const std::string& key) override;
    void succeeded(const std::string& key) override;
    unsigned failures(const std::string& key) override;
    double waitSeconds(const std::string& key) override;

private:
    struct Entry {
        unsigned failures = 0;
        Clock::time_point last;
    };
    Clock::duration waitOf(const Entry& e) const;
    // Failures of an entry, zero once forgotten.
    unsigned current(const Entry& e, Clock::time_point now) const;

    std::mutex m_mutex;
    LruTable<Entry> m_table;
    unsigned m_free;
    std::chrono::seconds m_maxWait;
    std::chrono::seconds m_forget;
};

class MemoryRateLimit final : public RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    MemoryRateLimit(unsigned count, std::chrono::seconds window, std::size_t capacity = 100000);
    bool take(const std::string& key) override;

private:
    struct Entry {
        unsigned used = 0;
        Clock::time_point start;
    };
    std::mutex m_mutex;
    LruTable<Entry> m_table;
    unsigned m_count;
    std::chrono::seconds m_window;
};

class MemoryRecentKeys final : public RecentKeys {
public:
    using Clock = std::chrono::steady_clock;
    MemoryRecentKeys(std::chrono::seconds lifetime, std::size_t capacity = 100000);
    void remember(const std::string& key) override;
    bool contains(const std::string& key) override;

private:
    struct Entry {
        Clock::time_point seen;
    };
    std::mutex m_mutex;
    LruTable<Entry> m_table;
    std::chrono::seconds m_lifetime;
};

} // namespace server
