#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace server {

// Files under the data folder. Every stored name is made here from random hex and a
// fixed extension; names read back (from the database or a URL) are checked against that
// form before a path is built, so no outside text ever becomes part of a path.
class FileStore {
public:
    // Takes the folder's lock for its lifetime; throws StorageError when another service holds it.
    explicit FileStore(std::string dataDir) : FileStore(dataDir, dataDir, true) {}
    // Files under root, temporary files under localDir/tmp. exclusive: root belongs to this
    // process alone (locked); otherwise several processes share root (on one database) and
    // only localDir is locked.
    FileStore(std::string root, const std::string& localDir, bool exclusive);
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    const std::string& dataDir() const { return m_dataDir; }
    // Writes bytes durably (temporary file, fsync, rename, fsync of the folder) under a new
    // name "<32 hex>.<extension>" and returns the name.
    std::string store(std::string_view bytes, const std::string& extension);
    // Stores the content of a file that is never changed in place (prepared content) under a
    // new name, as store() does: hard-linked when it is on the same file system, copied otherwise.
    std::string storeFileContent(const std::string& sourcePath, const std::string& extension);
    std::optional<std::string> read(const std::string& name) const;
    // The full path of a stored file, for reading it in pieces; none for a malformed name.
    std::optional<std::string> pathOf(const std::string& name) const;
    void remove(const std::string& name) const;
    // Removes stored files that no committed row refers to (left by a crash between the
    // file write and the commit) and temporary files; in files/ only those older than
    // minimumAge (other processes' uploads may be about to commit).
    void removeOrphans(const std::set<std::string>& referenced,
                       std::chrono::seconds minimumAge = std::chrono::seconds(0)) const;

    static bool isStoredName(std::string_view name);
    // Writes a file at an absolute path inside the data folder, atomically and durably.
    static void writeAtomic(const std::string& path, std::string_view bytes);
    static void makeDirectory(const std::string& path);

private:
    std::string m_dataDir;
    std::string m_filesDir;
    std::string m_tmpDir;
    int m_lockFd = -1;
};

} // namespace server
