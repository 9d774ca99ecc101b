#include "FileStream.h"

#include "StorageError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

FileStream::FileStream(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw StorageError("stored picture is missing");
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw StorageError("stored picture is unreadable");
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
}

FileStream::~FileStream() {
    if (m_fd >= 0) ::close(m_fd);
}

void FileStream::next(std::string& piece) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes, m_size - m_offset));
    piece.resize(want);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(m_fd, piece.data() + got, want - got, static_cast<off_t>(m_offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw StorageError(n < 0 ? std::string("read failed: ") + std::strerror(errno) : "stored picture shrank");
        got += static_cast<std::size_t>(n);
    }
    m_offset += want;
}

} // namespace server
