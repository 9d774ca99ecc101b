#pragma once

#include "ServiceRequest.h"

#include <cstdint>
#include <string>

namespace server {

// One stored file sent in pieces, so a large picture never sits whole in memory.
class FileStream : public ReplyStream {
public:
    // Opens the file and takes its length; throws StorageError when it cannot be read.
    explicit FileStream(const std::string& path);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::uint64_t size() const override { return m_size; }
    void next(std::string& piece) override;

    static constexpr std::size_t pieceBytes = 256 * 1024;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
};

} // namespace server
