#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace server {

// Finished reply bodies per user, valid while the database's write generation is
// unchanged (any committed write anywhere makes them stale). Callers check the auth
// value before they look here.
class ReplyCache {
public:
    static constexpr std::size_t maxEntries = 4096;
    std::optional<std::string> find(std::int64_t key, std::uint64_t generation) const;
    void store(std::int64_t key, std::uint64_t generation, const std::string& body);

private:
    struct Entry {
        std::uint64_t generation;
        std::string body;
    };
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::int64_t, Entry> m_entries;
};

} // namespace server
