/*
 * Runs queued work on a fixed set of threads, sharing them fairly between keys. submit files work
 * under its key and gives the key a place in m_turns; each thread loops in run, where pick takes
 * the next key that may start, within the limit per key and the spacing of normal work. An
 * optional gate can still put picked normal work back. One mutex guards the queues and counts, and
 * is released while the gate or the work runs.
 */
#include "WorkPool.h"

#include "ServerLog.h"

#include <pthread.h>

#include <algorithm>

namespace server {

WorkPool::WorkPool(Options options) : m_options(std::move(options)) {
    // With zero threads or zero starts per key nothing would ever run, so both are at least 1.
    m_options.threads = std::max(1u, m_options.threads);
    m_options.perKey = std::max(1u, m_options.perKey);
    for (unsigned i = 0; i < m_options.threads; ++i) {
        m_threads.emplace_back([this] { run(); });
        // Linux allows 15 characters and the terminator in a thread name and refuses longer ones.
        pthread_setname_np(m_threads.back().native_handle(), m_options.name.substr(0, 15).c_str());
    }
}

WorkPool::~WorkPool() { stop(); }

bool WorkPool::submit(const std::string& key, bool urgent, std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || m_queued >= m_options.maxQueued) return false;
        Key& k = m_keys[key];
        (urgent ? k.urgent : k.normal).push_back(std::move(work));
        ++m_queued;
        // inTurn keeps a key in m_turns at most once, so a key with much work gets no more turns
        // than one with little.
        if (!k.inTurn) {
            k.inTurn = true;
            m_turns.push_back(key);
        }
    }
    m_wake.notify_one();
    return true;
}

// Needs m_mutex held. On true the work already counts in the key's running, which the caller must
// take back. On false, wake is the earliest time a spaced key may start, or max when only a
// notification can help.
bool WorkPool::pick(std::function<void()>& work, std::string& key, Clock::time_point& wake, bool& picked) {
    auto now = Clock::now();
    wake = Clock::time_point::max();
    // One round over the keys in turn: the first that may start goes to the back.
    for (std::size_t n = m_turns.size(); n > 0; --n) {
        std::string name = std::move(m_turns.front());
        m_turns.pop_front();
        Key& k = m_keys[name];
        if (!k.hasWork()) {
            k.inTurn = false;
            continue;
        }
        bool urgent = !k.urgent.empty();
        bool spaced = !urgent && now < k.next;
        if (k.running >= m_options.perKey || spaced) {
            // A key at its limit sets no time, because the end of its running work notifies the
            // waiters.
            if (spaced && k.running < m_options.perKey) wake = std::min(wake, k.next);
            m_turns.push_back(std::move(name));
            continue;
        }
        auto& queue = urgent ? k.urgent : k.normal;
        work = std::move(queue.front());
        queue.pop_front();
        --m_queued;
        ++k.running;
        // Spacing runs from start to start: with 500 ms, normal work picked at 0 ms holds the next
        // until 500 ms. Urgent work neither waits for it nor moves it.
        if (!urgent && m_options.spacing) k.next = now + m_options.spacing(name);
        if (k.hasWork()) m_turns.push_back(name);
        else k.inTurn = false;
        key = std::move(name);
        picked = urgent;
        return true;
    }
    return false;
}

// Takes out keys that went idle before their spacing had passed, which run could not erase at once
// without losing that spacing. Below 4096 keys the walk is not worth its cost.
void WorkPool::forgetIdleKeys(Clock::time_point now) {
    if (m_keys.size() < 4096) return;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        const Key& k = it->second;
        if (!k.hasWork() && k.running == 0 && !k.inTurn && k.next <= now) it = m_keys.erase(it);
        else ++it;
    }
}

void WorkPool::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        std::function<void()> work;
        std::string key;
        Clock::time_point wake;
        bool urgent = false;
        if (!pick(work, key, wake, urgent)) {
            if (wake == Clock::time_point::max()) m_wake.wait(lock);
            else m_wake.wait_until(lock, wake);
            continue;
        }
        if (!urgent && m_options.gate) {
            lock.unlock();
            Clock::duration wait = Clock::duration::zero();
            try {
                wait = m_options.gate(key);
            } catch (const std::exception& e) {
                // The shared limit is out of reach: this process's own spacing still holds.
                ServerLog::error("WorkPool::run() - " + m_options.name + " gate: " + e.what());
            }
            lock.lock();
            if (wait > Clock::duration::zero()) {
                Key& k = m_keys[key];
                // Undoes the pick: back to the front to keep the key's order, and both counts
                // restored.
                k.normal.push_front(std::move(work));
                ++m_queued;
                --k.running;
                // In place of the spacing set when it was picked: it did not start.
                k.next = Clock::now() + wait;
                if (!k.inTurn) {
                    k.inTurn = true;
                    m_turns.push_back(key);
                }
                // Threads asleep may hold a wake time worked out before next changed, so they must
                // look again.
                m_wake.notify_all();
                continue;
            }
        }
        ++m_running;
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            ServerLog::error("WorkPool::run() - " + m_options.name + ": " + e.what());
        }
        work = nullptr; // whatever it holds goes before the key is free again
        lock.lock();
        --m_running;
        auto it = m_keys.find(key);
        if (it != m_keys.end()) {
            --it->second.running;
            Key& k = it->second;
            if (!k.hasWork() && k.running == 0 && !k.inTurn && k.next <= Clock::now()) m_keys.erase(it);
        }
        forgetIdleKeys(Clock::now());
        // A key may start again, or a waiter may be looking for the pool to go idle.
        m_wake.notify_all();
        m_idle.notify_all();
    }
}

// Drops what waits and lets running work finish; the pool stays usable. Called from the pool's own
// work it would wait for itself. The keys remain, since their running counts and spacing are still
// in use.
void WorkPool::discardQueued() {
    std::vector<std::function<void()>> dropped;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (auto& [name, k] : m_keys) {
        for (auto& w : k.urgent) dropped.push_back(std::move(w));
        for (auto& w : k.normal) dropped.push_back(std::move(w));
        k.urgent.clear();
        k.normal.clear();
        k.inTurn = false;
    }
    m_turns.clear();
    m_queued = 0;
    m_idle.wait(lock, [this] { return m_running == 0; });
    lock.unlock();
    dropped.clear(); // outside the lock: dropping work may release what it held
}

void WorkPool::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping && m_threads.empty()) return;
        // Set under the lock, so a thread about to wait cannot miss both the flag and the
        // notification. Work already running is finished before join returns.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
    m_threads.clear();
    // Declared outside the locked block, so the work left over is destroyed, unrun, after the
    // mutex is released.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [name, k] : m_keys) {
            for (auto& w : k.urgent) dropped.push_back(std::move(w));
            for (auto& w : k.normal) dropped.push_back(std::move(w));
        }
        m_keys.clear();
        m_turns.clear();
        m_queued = 0;
    }
}

std::size_t WorkPool::queued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queued;
}

} // namespace server
