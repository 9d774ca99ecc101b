/*
 * Collects a request body as the parser delivers it. Each piece reaches append(), which charges
 * the account before it stores bytes; startSpool() makes the one-way switch from memory to file,
 * and take() hands out the whole body at the end. The descriptor m_fd tells which form is in
 * force.
 */
#include "RequestBody.h"

#include "ServerLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace server {

namespace {

// write() may accept only part of the data, so the loop goes on from where it stopped; a result of
// zero counts as failure and cannot spin.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file without a name where the file system allows it (nothing to clean up after a
// crash), else one whose name goes at once.
int openUnnamed(const std::string& folder) {
    std::string dir = folder.empty() ? std::filesystem::temp_directory_path().string() : folder;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = dir + "/body-XXXXXX";
    // Fills in the X's of pattern, so the unlink removes the name really made; the open descriptor
    // keeps the file usable.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

} // namespace

RequestBody::value_type& RequestBody::value_type::operator=(value_type&& other) noexcept {
    if (this == &other) return *this;
    closeFile();
    account = other.account;
    spoolAbove = other.spoolAbove;
    spoolFolder = std::move(other.spoolFolder);
    overBudget = other.overBudget;
    m_memory = std::move(other.m_memory);
    m_reserved = other.m_reserved;
    m_fd = other.m_fd;
    m_size = other.m_size;
    // Without this both objects would close the same descriptor.
    other.m_fd = -1;
    other.m_reserved = 0;
    other.m_size = 0;
    other.m_memory.clear();
    return *this;
}

void RequestBody::value_type::closeFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool RequestBody::value_type::startSpool() {
    if (account && !account->takeFile()) return false;
    m_fd = openUnnamed(spoolFolder);
    if (m_fd < 0) {
        ServerLog::error("RequestBody - no temporary file for a body in " + spoolFolder);
        return false;
    }
    if ((account && !account->takeSpool(m_memory.size())) || !writeAll(m_fd, m_memory.data(), m_memory.size())) {
        overBudget = true;
        return false;
    }
    // Memory is given back only once the file holds the bytes.
    if (account) account->giveMemory(m_reserved);
    m_reserved = 0;
    // Swapping frees the buffer, where clear() could keep its capacity.
    std::string().swap(m_memory);
    return true;
}

// With the default limit of 65536, 60000 bytes held and 6000 arriving make 66000: the 60000 move
// to the file first, then the 6000 follow. Exactly 65536 stays in memory.
bool RequestBody::value_type::append(const void* data, std::size_t size) {
    if (!spooled() && m_memory.size() + size > spoolAbove && !startSpool()) {
        overBudget = true;
        return false;
    }
    if (spooled()) {
        if ((account && !account->takeSpool(size)) || !writeAll(m_fd, static_cast<const char*>(data), size)) {
            overBudget = true;
            return false;
        }
    } else {
        std::size_t want = m_memory.size() + size;
        if (want > m_reserved) {
            // Grown as a string grows, and taken from the budget before it is allocated.
            std::size_t grown = std::min(std::max<std::size_t>(want, m_reserved * 2), std::max(want, spoolAbove));
            // Only the growth is charged: with 40000 reserved, 41000 wanted and a limit of 65536,
            // grown is 65536 and 25536 is taken.
            if (account && !account->takeMemory(grown - m_reserved)) {
                overBudget = true;
                return false;
            }
            m_memory.reserve(grown);
            m_reserved = grown;
        }
        m_memory.append(static_cast<const char*>(data), size);
    }
    m_size += size;
    return true;
}

bool RequestBody::value_type::take(std::string& out) {
    if (!spooled()) {
        out = std::move(m_memory);
        return true;
    }
    out.assign(m_size, '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        // Reads at an explicit offset, because the writes left the file position at the end.
        ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    closeFile();
    return true;
}

} // namespace server
