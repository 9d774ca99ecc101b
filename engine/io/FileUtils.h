#pragma once

#include "engine/base/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// File access for the app: a writable folder, asset search paths, and whole-file
// read/write. Writes are atomic (temporary file in the same folder, then rename).
class FileUtils {
public:
    static FileUtils& getInstance();

    // The folder the app may write to, with a trailing '/'. Created on first set.
    const std::string& getWritablePath() const { return m_writablePath; }
    void setWritablePath(const std::string& folder);

    // Folders searched in order by fullPathForFilename; the writable folder is not among them.
    void setSearchPaths(std::vector<std::string> folders);
    void addSearchPath(const std::string& folder, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }

    // Absolute names are returned as they are when the file exists; relative names are
    // looked up in the search paths. Empty when nothing is found.
    std::string fullPathForFilename(const std::string& name) const;

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    bool renameFile(const std::string& from, const std::string& to) const;
    std::int64_t getFileSize(const std::string& path) const; // -1 when missing
    // Plain file names in a folder (no sub-folders), sorted.
    std::vector<std::string> listFiles(const std::string& folder) const;

    Result<std::vector<std::uint8_t>> getDataFromFile(const std::string& path) const;
    Result<std::string> getStringFromFile(const std::string& path) const;
    Status writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& path) const;
    Status writeStringToFile(const std::string& text, const std::string& path) const;
    // The atomic write behind the two above, with the permission bits the file ends up
    // with (e.g. 0600 for files holding credentials). A negative mode means 0666 minus umask.
    Status writeFileAtomically(const void* data, size_t size, const std::string& path, int fileMode = -1) const;

    // The user's XDG data folder for the app ($XDG_DATA_HOME or ~/.local/share, + "zedezada/").
    static std::string defaultWritablePath();

    // Test hook: called between writing the temporary file and renaming it; returning
    // false makes the write fail there (the target must stay untouched).
    using BeforeRenameHook = bool (*)(const std::string& tempPath);
    void setBeforeRenameHook(BeforeRenameHook hook) { m_beforeRename = hook; }

private:
    FileUtils();
    std::string m_writablePath;
    std::vector<std::string> m_searchPaths;
    BeforeRenameHook m_beforeRename = nullptr;
    int m_defaultFileMode = 0644;
};

} // namespace engine
