/*
 * Looks bodies up under a shared lock and stores them under an exclusive one; an entry from
 * another generation counts as a miss.
 */
#include "ReplyCache.h"

#include <mutex>

namespace server {

std::optional<std::string> ReplyCache::find(std::int64_t key, std::uint64_t generation) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.generation != generation) return std::nullopt;
    return it->second.body;
}

void ReplyCache::store(std::int64_t key, std::uint64_t generation, const std::string& body) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // A full map is emptied whole, but replacing a key already present does not trigger that.
    if (m_entries.size() >= maxEntries && !m_entries.count(key)) m_entries.clear();
    m_entries[key] = Entry{generation, body};
}

} // namespace server
