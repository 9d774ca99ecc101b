#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// A bound on some resource (memory of bodies, bytes of temporary files) shared out
// fairly: a key (a client address) may hold at most capacity / (other keys holding + 2),
// and never less than the floor while the whole has room.
class ShareBudget {
public:
    ShareBudget(std::uint64_t capacity, std::uint64_t floor) : m_capacity(capacity), m_floor(floor) {}

    // Takes bytes for key; false (nothing taken) over the whole or over the key's share.
    bool take(const std::string& key, std::uint64_t bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!fitsLocked(key, bytes)) return false;
        m_used += bytes;
        m_held[key] += bytes;
        return true;
    }
    // Whether take() would succeed now.
    bool fits(const std::string& key, std::uint64_t bytes) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fitsLocked(key, bytes);
    }
    void give(const std::string& key, std::uint64_t bytes) {
        if (bytes == 0) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_held.find(key);
        if (it == m_held.end()) return;
        std::uint64_t back = std::min(bytes, it->second);
        m_used -= back;
        if ((it->second -= back) == 0) m_held.erase(it);
    }
    std::uint64_t used() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_used;
    }

private:
    bool fitsLocked(const std::string& key, std::uint64_t bytes) const {
        auto it = m_held.find(key);
        std::uint64_t mine = it == m_held.end() ? 0 : it->second;
        // One share more than the keys holding some, so a newcomer always finds room.
        std::uint64_t others = m_held.size() - (it == m_held.end() ? 0 : 1);
        std::uint64_t share = std::max(m_floor, m_capacity / (others + 2));
        return m_used + bytes <= m_capacity && mine + bytes <= share;
    }

    std::uint64_t m_capacity;
    std::uint64_t m_floor;
    mutable std::mutex m_mutex;
    std::uint64_t m_used = 0;
    std::unordered_map<std::string, std::uint64_t> m_held;
};

} // namespace server
