#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace server {

// One stored file opened for reading in pieces, so a large picture never sits whole in memory.
class StoredFile {
public:
    virtual ~StoredFile() = default;
    virtual std::uint64_t size() const = 0;
    // Replaces out with the min(bytes, size() - offset) bytes at offset; throws StorageError
    // when they cannot all be read.
    virtual void read(std::uint64_t offset, std::size_t bytes, std::string& out) = 0;
};

// A plain file, read with pread (the folder store's files, and any path).
std::unique_ptr<StoredFile> openPlainFile(const std::string& path);

// Where pictures, book pages, thumbnails and mails live: a folder (FolderFileStore, the
// default) or the PostgreSQL database (DatabaseFileStore).
//
// Pictures have stored names made here from random hex and a fixed extension; names read
// back (from the database or a URL) are checked against that form before they are used, so
// no outside text ever becomes part of a path. Everything else is kept under a relative
// path the service makes itself ("books/<token>/page_001.jpg", "thumbs/...", "outbox/...").
class FileStore {
public:
    virtual ~FileStore() = default;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Writes bytes durably under a new name "<32 hex>.<extension>" and returns the name.
    virtual std::string store(std::string_view bytes, const std::string& extension) = 0;
    // Stores the content of a file that is never changed in place (prepared content) under
    // a new name, as store() does.
    virtual std::string storeFileContent(const std::string& sourcePath, const std::string& extension) = 0;
    // A stored picture whole; none when it is missing or the name is malformed.
    virtual std::optional<std::string> read(const std::string& name) const = 0;
    // A stored picture for reading in pieces; none when it is missing or the name is malformed.
    virtual std::unique_ptr<StoredFile> open(const std::string& name) const = 0;
    virtual void remove(const std::string& name) = 0;
    // Removes stored pictures that no committed row refers to (left by a crash between the
    // write and the commit) and temporary files; pictures only once older than minimumAge
    // (other processes' uploads may be about to commit).
    virtual void removeOrphans(const std::set<std::string>& referenced,
                               std::chrono::seconds minimumAge = std::chrono::seconds(0)) = 0;

    // Writes the file at a relative path, replacing it. durable false: a cache that may be
    // lost in a crash (thumbnails).
    virtual void put(const std::string& path, std::string_view bytes, bool durable = true) = 0;
    // Writes the content of a file at a relative path (copying data in), read in pieces
    // where the store allows.
    virtual void putFileContent(const std::string& path, const std::string& sourcePath) = 0;
    virtual std::optional<std::string> get(const std::string& path) const = 0;
    // Removes every file below a relative folder ("books/<token>").
    virtual void removeFolder(const std::string& folder) = 0;

    static bool isStoredName(std::string_view name);
    // A relative path made of plain parts (letters, digits, "-", "_", "." but no "." or ".."
    // alone), as the service makes them.
    static bool isRelativePath(std::string_view path);
    // Writes a file at an absolute path, atomically and durably.
    static void writeAtomic(const std::string& path, std::string_view bytes);
    static void makeDirectory(const std::string& path);

protected:
    FileStore() = default;
};

// Takes a folder's lock ("service.lock" in it) for the owner's lifetime: one service per
// folder. Throws StorageError when another service holds it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// Files under a folder: pictures in files/, everything else under its relative path.
class FolderFileStore final : public FileStore {
public:
    // Takes the folder's lock for its lifetime; throws StorageError when another service holds it.
    explicit FolderFileStore(std::string dataDir) : FolderFileStore(dataDir, dataDir, true) {}
    // Files under root, temporary files under localDir/tmp. exclusive: root belongs to this
    // process alone (locked); otherwise several processes share root (on one database) and
    // only localDir is locked.
    FolderFileStore(std::string root, const std::string& localDir, bool exclusive);

    const std::string& root() const { return m_root; }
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
    std::string m_root;
    std::string m_filesDir;
    std::string m_tmpDir;
    std::unique_ptr<FolderLock> m_lock;
};

} // namespace server
