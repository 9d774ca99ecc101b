#pragma once

#include "FileStore.h"
#include "ServiceRequest.h"

#include <cstdint>
#include <memory>
#include <string>

namespace server {

// One stored file sent in pieces, so a large picture never sits whole in memory.
class FileStream : public ReplyStream {
public:
    // Opens the file and takes its length; throws StorageError when it cannot be read.
    explicit FileStream(const std::string& path);
    // Sends an opened stored file; throws StorageError when there is none.
    explicit FileStream(std::unique_ptr<StoredFile> file);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::uint64_t size() const override { return m_size; }
    void next(std::string& piece) override;

    static constexpr std::size_t pieceBytes = 256 * 1024;

private:
    std::unique_ptr<StoredFile> m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
};

} // namespace server
