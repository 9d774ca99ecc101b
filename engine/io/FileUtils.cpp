/*
 * Finds, reads, lists and writes files through POSIX calls. Reading and size queries resolve names
 * with fullPathForFilename(), which tries the search folders in order; writing, removing, renaming
 * and listing take paths as given. Both write methods end in writeFileAtomically(), which fills a
 * temporary file and renames it over the target. Reported errors go through fail(), which logs the
 * text and returns it for use in a Result. The shared instance keeps the writable folder, search
 * paths and default file mode without a lock, so set them before other threads use it.
 */
#include "engine/io/FileUtils.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// An empty folder stays empty; adding the slash would turn it into the root.
std::string withTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// Gives a folder that can be opened in each case: "a.txt" gives ".", "/a.txt" gives "/",
// "/data/a.txt" gives "/data".
std::string parentFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Logs "Error: @FileUtils::<operation> - <what>" and returns the same text without the prefix.
std::string fail(const char* operation, const std::string& what) {
    std::string text = std::string("FileUtils::") + operation + " - " + what;
    Log::printf(LogLevel::Error, "Error: @%s", text.c_str());
    return text;
}

std::string describeErrno(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The umask as the kernel reports it, read without changing it (umask() would race other threads).
int currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal: "0022" parses to 022, which turns 0666 into 0644 in the constructor.
        if (line.rfind("Umask:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    // Used when the status file cannot be opened or has no such line.
    return 022;
}

// write() may take fewer bytes than asked, so the loop advances by what was written, and it
// retries when a signal interrupts. On false, errno still holds the cause for the caller.
bool writeAll(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates each missing level from the top down: "/a/b" makes "/a", then "/a/b". Searching from pos
// + 1 skips a leading slash.
bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string current;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        current = path.substr(0, pos);
        if (current.empty()) continue;
        if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir() reports when a plain file has the name, so the result is
    // confirmed to be a folder.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileUtils& FileUtils::getInstance() {
    // Built on first use; the language makes this initialization happen once even when threads
    // race for it.
    static FileUtils instance;
    return instance;
}

// The umask is read once, so later changes to it do not affect the mode of new files. The folder
// is only named here, not created.
FileUtils::FileUtils() : m_writablePath(defaultWritablePath()), m_defaultFileMode(0666 & ~currentUmask()) {}

std::string FileUtils::defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, since it would make the location depend on the working
    // directory. "/data" gives "/data/zedezada/".
    if (xdg && xdg[0] == '/') return withTrailingSlash(xdg) + "zedezada/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withTrailingSlash(home) + ".local/share/zedezada/";
    return withTrailingSlash("/tmp") + "zedezada/";
}

void FileUtils::setWritablePath(const std::string& folder) {
    if (folder.empty()) {
        fail("setWritablePath()", "empty folder name");
        return;
    }
    // The new folder is kept even when creating it fails; writeFileAtomically() tries again on a
    // write directly into it.
    m_writablePath = withTrailingSlash(folder);
    if (!createDirectory(m_writablePath)) fail("setWritablePath()", "cannot create " + m_writablePath);
}

void FileUtils::setSearchPaths(std::vector<std::string> folders) {
    m_searchPaths.clear();
    for (auto& folder : folders) {
        // Empty names are dropped, because joined with a file name they would mean the working
        // directory. Unlike addSearchPath(), this keeps duplicates.
        if (!folder.empty()) m_searchPaths.push_back(withTrailingSlash(std::move(folder)));
    }
}

void FileUtils::addSearchPath(const std::string& folder, bool front) {
    if (folder.empty()) return;
    // The slash is added before comparing, so "assets" and "assets/" count as one entry. With a/
    // and b/ listed, adding "b" at the front gives b/, a/.
    std::string entry = withTrailingSlash(folder);
    // Listed once; adding it again moves it to the place asked for.
    m_searchPaths.erase(std::remove(m_searchPaths.begin(), m_searchPaths.end(), entry), m_searchPaths.end());
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), entry);
    else
        m_searchPaths.push_back(entry);
}

// stat() follows symbolic links, so a link to a regular file counts as one.
static bool isRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    // An absolute name skips the search folders and gives an empty string if it is not a regular
    // file.
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    for (const auto& folder : m_searchPaths) {
        std::string candidate = folder + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

bool FileUtils::isFileExist(const std::string& path) const { return !fullPathForFilename(path).empty(); }

// Takes the path as given, without the search folders, unlike isFileExist().
bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing slashes are removed first, so makeDirectories() gets no empty last level; a lone "/" is
// kept. An existing folder counts as success.
bool FileUtils::createDirectory(const std::string& path) const {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (isDirectoryExist(folder)) return true;
    return makeDirectories(folder);
}

bool FileUtils::removeFile(const std::string& path) const {
    // An injected fault takes the same failure path as a real one, reported as EIO, and leaves the
    // file in place.
    if (injectedFault(FaultStep::Remove, path)) {
        fail("removeFile()", describeErrno("cannot remove " + path, EIO));
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        fail("removeFile()", describeErrno("cannot remove " + path, errno));
        return false;
    }
    return true;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    // The fault is matched against the target name, not the source.
    if (injectedFault(FaultStep::Rename, to)) {
        fail("renameFile()", describeErrno("cannot rename " + from + " to " + to, EIO));
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        fail("renameFile()", describeErrno("cannot rename " + from + " to " + to, errno));
        return false;
    }
    return true;
}

std::int64_t FileUtils::getFileSize(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    struct stat st{};
    // A name that cannot be resolved and a failing stat() both give -1, so 0 means an empty file.
    if (full.empty() || ::stat(full.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& folder) const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        fail("listFiles()", describeErrno("cannot open folder " + folder, errno));
        // A folder that cannot be opened gives the same empty list as one without files; the
        // difference shows only in the log.
        return names;
    }
    std::string prefix = withTrailingSlash(folder);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // readdir() gives bare names, so the folder is put in front for the check. Without it the
        // name would be looked up in the working directory.
        if (isRegularFile(prefix + name)) names.push_back(std::move(name));
    }
    ::closedir(dir);
    // readdir() promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::vector<std::uint8_t>> FileUtils::getDataFromFile(const std::string& path) const {
    using R = Result<std::vector<std::uint8_t>>;
    std::string full = fullPathForFilename(path);
    // When the lookup finds nothing, the path is tried as given, so open() supplies the errno for
    // the message. A relative name can therefore still be found in the working directory.
    if (full.empty()) full = path;
    int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return R::failure(fail("getDataFromFile()", describeErrno("cannot open " + full, errno)));
    struct stat st{};
    // Checked on the open descriptor, so the answer concerns the very file that is read, even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return R::failure(fail("getDataFromFile()", "cannot open " + full + ": not a regular file"));
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    try {
        // A file too big for memory is a failed read, not the end of the program.
        if (injectedFault(FaultStep::Allocate, full)) throw std::bad_alloc();
        // The size is only a hint to avoid regrowth. The loop reads until read() returns 0, so a
        // file that grows or shrinks meanwhile is still read to its end.
        data.reserve(static_cast<size_t>(st.st_size));
        for (;;) {
            ssize_t n = injectedFault(FaultStep::Read, full) ? (errno = EIO, -1) : ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Saved first, because close() may change errno.
                int error = errno;
                ::close(fd);
                return R::failure(fail("getDataFromFile()", describeErrno("cannot read " + full, error)));
            }
            if (n == 0) break;
            data.insert(data.end(), buffer, buffer + n);
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return R::failure(fail("getDataFromFile()", describeErrno("cannot read " + full, ENOMEM)));
    }
    ::close(fd);
    return data;
}

Result<std::string> FileUtils::getStringFromFile(const std::string& path) const {
    auto data = getDataFromFile(path);
    if (!data) return Result<std::string>::failure(data.error());
    // The bytes are taken unchanged, including zero bytes and line endings.
    return std::string(data->begin(), data->end());
}

Status FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& path) const {
    return writeFileAtomically(data.data(), data.size(), path);
}

Status FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
    return writeFileAtomically(text.data(), text.size(), path);
}

// Until the rename succeeds, the old target stays untouched, and each failure after the temporary
// file exists goes through `abandon`. The order is write, sync, close, rename: renaming before the
// sync could leave the name pointing to incomplete data after a crash.
Status FileUtils::writeFileAtomically(const void* data, size_t size, const std::string& path, int fileMode) const {
    if (path.empty() || path.back() == '/') return Status::failure(fail("writeDataToFile()", "invalid file name '" + path + "'"));
    std::string folder = parentFolder(path);
    // The writable folder may not have been created yet when the host kept the default.
    if (withTrailingSlash(folder) == m_writablePath && !isDirectoryExist(folder)) createDirectory(folder);

    // The temporary file sits in the target's folder so that rename() replaces it in one step.
    std::string tempPath = withTrailingSlash(folder) + "." + baseName(path) + ".tmp-XXXXXX";
    // mkstemp() replaces the XXXXXX in tempPath itself, so later steps use the real name. For
    // "/data/a.txt" it starts with "/data/.a.txt.tmp-".
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return Status::failure(fail("writeDataToFile()", describeErrno("cannot create a temporary file for " + path, errno)));

    // Closes the descriptor if it is still open, deletes the temporary file and builds the
    // failure. The errno arrives as a value, taken before these calls can change it; 0 means there
    // is no system error to describe.
    auto abandon = [&](const std::string& what, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        return Status::failure(fail("writeDataToFile()", error ? describeErrno(what, error) : what));
    };
    int mode = fileMode >= 0 ? fileMode : m_defaultFileMode;
    // mkstemp() creates the file with mode 0600, so the wanted mode is set explicitly. fchmod()
    // ignores the umask, which is why the default mode already has it applied.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return abandon("cannot set the mode of " + tempPath, errno);
    if (injectedFault(FaultStep::Write, path)) {
        // Half of it on disk, as a full disk leaves it.
        writeAll(fd, static_cast<const std::uint8_t*>(data), size / 2);
        return abandon("cannot write " + tempPath, ENOSPC);
    }
    if (!writeAll(fd, static_cast<const std::uint8_t*>(data), size)) return abandon("cannot write " + tempPath, errno);
    if (::fsync(fd) != 0) return abandon("cannot sync " + tempPath, errno);
    int closed = ::close(fd);
    // Cleared even if close() failed, so `abandon` does not close a number that another thread may
    // have been given since.
    fd = -1;
    if (closed != 0) return abandon("cannot close " + tempPath, errno);
    // The hook sees a complete, closed temporary file; returning false removes it and keeps the
    // target.
    if (m_beforeRename && !m_beforeRename(tempPath)) return abandon("write of " + path + " interrupted before rename", 0);
    if (injectedFault(FaultStep::Rename, path)) return abandon("cannot rename " + tempPath + " to " + path, EIO);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return abandon("cannot rename " + tempPath + " to " + path, errno);

    // Make the rename itself durable.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the target is replaced, so a folder that cannot be opened or synced does not turn the
    // write into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return success();
}

} // namespace engine
