#pragma once

#include "ShareBudget.h"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <string>

namespace server {

// What one connection's body takes from the shared budgets, given back when its request
// is done (or the connection goes).
class BodyAccount {
public:
    BodyAccount(ShareBudget& memory, ShareBudget& spool, ShareBudget& files, std::string key)
        : m_memory(memory), m_spool(spool), m_files(files), m_key(std::move(key)) {}
    ~BodyAccount() { release(); }
    BodyAccount(const BodyAccount&) = delete;
    BodyAccount& operator=(const BodyAccount&) = delete;

    bool takeMemory(std::uint64_t bytes) {
        if (!m_memory.take(m_key, bytes)) return false;
        m_memoryHeld += bytes;
        return true;
    }
    void giveMemory(std::uint64_t bytes) {
        bytes = std::min(bytes, m_memoryHeld);
        m_memory.give(m_key, bytes);
        m_memoryHeld -= bytes;
    }
    bool takeSpool(std::uint64_t bytes) {
        if (!m_spool.take(m_key, bytes)) return false;
        m_spoolHeld += bytes;
        return true;
    }
    // The client whose share the next body takes (behind a proxy, the one it names).
    void setKey(std::string key) {
        release();
        m_key = std::move(key);
    }
    const std::string& key() const { return m_key; }
    // A temporary file (each is a descriptor, so they are counted too).
    bool takeFile() {
        if (!m_files.take(m_key, 1)) return false;
        ++m_filesHeld;
        return true;
    }
    void release() {
        m_memory.give(m_key, m_memoryHeld);
        m_spool.give(m_key, m_spoolHeld);
        m_files.give(m_key, m_filesHeld);
        m_memoryHeld = m_spoolHeld = m_filesHeld = 0;
    }

private:
    ShareBudget& m_memory;
    ShareBudget& m_spool;
    ShareBudget& m_files;
    std::string m_key;
    std::uint64_t m_memoryHeld = 0;
    std::uint64_t m_spoolHeld = 0;
    std::uint64_t m_filesHeld = 0;
};

// A request body for Beast's parser that is kept in memory while short and moves to an
// unnamed temporary file once it grows past spoolAbove, taking what it holds from a
// BodyAccount as it arrives (a slow body holds only what has come). A refused take ends
// the read with body_limit and overBudget set.
struct RequestBody {
    class value_type {
    public:
        value_type() = default;
        value_type(value_type&& other) noexcept { *this = std::move(other); }
        value_type& operator=(value_type&& other) noexcept;
        ~value_type() { closeFile(); }

        // Set before the body is read.
        BodyAccount* account = nullptr;
        std::size_t spoolAbove = 64 * 1024;
        std::string spoolFolder;

        bool overBudget = false;
        std::uint64_t size() const { return m_size; }
        bool spooled() const { return m_fd >= 0; }
        // The body in memory; empty when spooled.
        std::string& memory() { return m_memory; }
        // The whole body, read back from its file when spooled; false when that fails.
        bool take(std::string& out);

        // Reader side.
        bool append(const void* data, std::size_t size);

    private:
        bool startSpool();
        void closeFile();
        std::string m_memory;
        std::uint64_t m_reserved = 0;
        int m_fd = -1;
        std::uint64_t m_size = 0;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body) {}
        void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }
        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
            ec = {};
            std::size_t taken = 0;
            for (auto piece : boost::beast::buffers_range_ref(buffers)) {
                if (!m_body.append(piece.data(), piece.size())) {
                    ec = boost::beast::http::error::body_limit;
                    return taken;
                }
                taken += piece.size();
            }
            return taken;
        }
        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        value_type& m_body;
    };
};

} // namespace server
