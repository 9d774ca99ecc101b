#pragma once

#include "Database.h"
#include "FileStore.h"

#include <functional>
#include <memory>

namespace server {

// Files kept in the PostgreSQL database, so every process on any machine serves them with
// no shared folder. A file is a row of stored_files (its path; a picture's path is
// "files/<stored name>") naming its content by SHA-256: the same bytes are stored once, in
// file_contents and its 256 KiB pieces in file_chunks, and counted by the paths that name
// them (the count changes in the same transaction as the paths, so content goes exactly
// when its last path does). Files are read a piece at a time, never whole unless asked for.
class DatabaseFileStore final : public FileStore {
public:
    static constexpr std::size_t chunkBytes = 256 * 1024;

    // localDir: this process's own folder (locked; temporary files under localDir/tmp), or
    // "" for none (a copy into the database).
    DatabaseFileStore(DatabasePool& pool, const std::string& localDir);

    std::string store(std::string_view bytes, const std::string& extension) override;
    std::string storeFileContent(const std::string& sourcePath, const std::string& extension) override;
    std::optional<std::string> read(const std::string& name) const override;
    std::unique_ptr<StoredFile> open(const std::string& name) const override;
    void remove(const std::string& name) override;
    void removeOrphans(const std::set<std::string>& referenced, std::chrono::seconds minimumAge) override;
    void put(const std::string& path, std::string_view bytes, bool durable) override;
    void putFileContent(const std::string& path, const std::string& sourcePath) override;
    std::optional<std::string> get(const std::string& path) const override;
    void removeFolder(const std::string& folder) override;

private:
    // Reads size bytes of the new content, a piece at a time: (offset, bytes, out).
    using Source = std::function<void(std::uint64_t, std::size_t, std::string&)>;
    void write(const std::string& path, std::uint64_t size, const std::string& digest, const Source& source);
    // Drops the paths (each a statement's single parameter) and the content no path names any more.
    void unlink(const std::string& sql, const std::string& parameter);
    std::unique_ptr<StoredFile> openPath(const std::string& path) const;

    DatabasePool& m_pool;
    std::string m_tmpDir;
    std::unique_ptr<FolderLock> m_lock;
};

} // namespace server
