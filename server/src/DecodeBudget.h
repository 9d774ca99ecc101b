#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Memory for decodes that need a lot of it (whole-picture buffers), shared by the
// decoding threads and the book renderer: a decode waits until its share is free. One
// client may hold at most `clientShare` of it, except that a client holding nothing may
// always take one decode, so a pile of uploads from one client cannot take all of it.
// Waits happen only on the threads that decode, never on the transport's.
class DecodeBudget {
public:
    DecodeBudget(std::size_t capacity, std::size_t clientShare);
    // The one every decode of this process uses.
    static DecodeBudget& process();
    static constexpr std::size_t processCapacity = 128u * 1024 * 1024;

    class Hold {
    public:
        // Waits for bytes (at most the capacity) under client; small ones are not held.
        Hold(DecodeBudget& budget, std::size_t bytes, std::string client);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        DecodeBudget& m_budget;
        std::size_t m_bytes;
        std::string m_client;
    };

    std::size_t capacity() const { return m_capacity; }
    std::size_t used() const;
    std::size_t usedBy(const std::string& client) const;

private:
    std::size_t m_capacity;
    std::size_t m_clientShare;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_used = 0;
    std::unordered_map<std::string, std::size_t> m_byClient;
};

} // namespace server
