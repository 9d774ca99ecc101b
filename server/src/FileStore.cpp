/*
 * Keeps pictures and other files under a root folder, and holds the path checks and disk helpers
 * that the FileStore interface offers as statics. New content gets its final name only when
 * complete, by a rename from a temporary name or by a hard link. Pictures are reached by names
 * that isStoredName accepts, everything else by paths that checkRelative lets through, both tested
 * before they are joined to a folder. The constructor takes a folder lock before the store can be
 * used, and removeOrphans clears what interrupted writes left behind.
 */
#include "FileStore.h"

#include "Crypto.h"
#include "ServerLog.h"
#include "StorageError.h"

#include <algorithm>
#include <cstdio>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace {

// Best effort: a failure to open or sync is ignored. It is used on folders, because a new name is
// an entry in its folder and needs that folder synced to survive a crash.
void syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "a/b/c.jpg" gives "a/b"; a bare "c.jpg" gives ".", the current folder.
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

// Owns the descriptor and closes it when destroyed. The size is the one seen at opening, and pread
// takes its own offset, so reads do not depend on a shared file position.
class PlainFile final : public StoredFile {
public:
    PlainFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~PlainFile() override { ::close(m_fd); }
    std::uint64_t size() const override { return m_size; }
    void read(std::uint64_t offset, std::size_t bytes, std::string& out) override {
        // With a size of 1000, asking for 256 bytes at 900 gives 100, and at 1000 or beyond gives
        // none. Testing the offset first keeps the unsigned subtraction from wrapping.
        std::size_t want = offset >= m_size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_size - offset));
        out.resize(want);
        std::size_t got = 0;
        // pread may return fewer bytes than asked, so the loop goes on until the piece is full.
        while (got < want) {
            ssize_t n = ::pread(m_fd, out.data() + got, want - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw StorageError(std::string("read failed: ") + std::strerror(errno));
            // End of file before the piece is full means the file is now shorter than when it was
            // opened; without the throw this loop would never end.
            if (n == 0) throw StorageError("stored file shrank");
            got += static_cast<std::size_t>(n);
        }
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

std::unique_ptr<StoredFile> openPlainFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // A folder can also be opened read-only, hence the type test. Asking the open descriptor, not
    // the path, ties the type and size to the very file that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PlainFile>(fd, static_cast<std::uint64_t>(info.st_size));
}

FolderLock::FolderLock(const std::string& folder) {
    const std::string lockPath = folder + "/service.lock";
    // Close-on-exec keeps a program started by this process from inheriting the descriptor, and
    // with it the lock.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) throw StorageError("cannot open " + lockPath + ": " + std::strerror(errno));
    // Does not wait: a folder already locked fails at once with EWOULDBLOCK, which gets its own
    // message below.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may change errno. The close is needed here, since the destructor
        // does not run when a constructor throws.
        int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) throw StorageError("the data folder " + folder + " is in use by another service");
        throw StorageError("cannot lock " + lockPath + ": " + std::strerror(error));
    }
}

// Closing the descriptor releases the lock. The file itself stays: if it were deleted, two
// processes could each lock a different file of the same name.
FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

FolderFileStore::FolderFileStore(std::string root, const std::string& localDir, bool exclusive)
    : m_root(std::move(root)), m_filesDir(m_root + "/files"), m_tmpDir(localDir + "/tmp") {
    // Both base folders must exist before the lock, whose file is created inside one of them;
    // files/ and tmp/ are made only once the lock is held.
    makeDirectory(m_root);
    makeDirectory(localDir);
    // One service per folder: a second one's start-up (migrations, seeding, the sweep of unreferenced
    // files) would run over the first one's work. The lock goes with the process, however it ends.
    // Processes sharing their files on one database each lock their own folder instead.
    m_lock = std::make_unique<FolderLock>(exclusive ? m_root : localDir);
    makeDirectory(m_filesDir);
    makeDirectory(m_tmpDir);
}

void FileStore::makeDirectory(const std::string& path) {
    // Every level made here is private (0700), not only the last: "books/<token>" must
    // not leave "books/" readable by others.
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    // Climbs to the nearest folder that exists. For "data/books/t1" with only "data" present, it
    // collects "data/books/t1" and then "data/books"; the next loop creates them in reverse,
    // parents first.
    for (std::filesystem::path p = path; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        // The root folder is its own parent, so climbing further would not end.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another thread or process may have made the folder since the
        // check above.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw StorageError("cannot create folder " + it->string() + ": " + std::strerror(errno));
        ::chmod(it->c_str(), 0700);
    }
    // Catches a plain file standing at the path, which EEXIST alone would let through. The mode is
    // then set even on a folder that was there before.
    if (!std::filesystem::is_directory(path, ec)) throw StorageError("cannot create folder " + path + ": not a folder");
    ::chmod(path.c_str(), 0700);
}

void FileStore::writeAtomic(const std::string& path, std::string_view bytes) {
    // The temporary file sits beside its target, because rename cannot cross file systems. The
    // random suffix and O_EXCL keep two writers of the same path apart.
    std::string tmp = path + ".tmp-" + Crypto::randomHex(8);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageError("cannot create " + tmp + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw StorageError("cannot write " + tmp + ": " + std::strerror(saved));
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw StorageError("cannot sync " + tmp);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw StorageError("cannot rename " + tmp + ": " + std::strerror(errno));
    }
    // Makes the rename itself durable, as it changes the folder and not the file.
    syncPath(parentOf(path), O_RDONLY | O_DIRECTORY);
}

bool FileStore::isStoredName(std::string_view name) {
    auto dot = name.find('.');
    // The first dot must be at index 32, so there are at least 33 characters and the substr below
    // stays in range. With hex digits before it and a fixed extension after it, no slash can
    // occur.
    if (dot != 32) return false;
    if (!std::all_of(name.begin(), name.begin() + 32, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    std::string_view ext = name.substr(33);
    return ext == "jpg" || ext == "png";
}

std::string FolderFileStore::store(std::string_view bytes, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    // The random part already has the right form, so this in effect checks the extension.
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
    // Written into files/ directly through a temporary name; removeOrphans clears any
    // file whose row never committed.
    writeAtomic(m_filesDir + "/" + name, bytes);
    return name;
}

std::string FolderFileStore::storeFileContent(const std::string& sourcePath, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
    // A hard link copies no data, but both names then share the same content, which is why the
    // source must never be changed in place. If linking fails, as it does across file systems, the
    // content is copied instead.
    if (::link(sourcePath.c_str(), (m_filesDir + "/" + name).c_str()) == 0) {
        syncPath(m_filesDir, O_RDONLY | O_DIRECTORY);
        return name;
    }
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) throw StorageError("cannot read " + sourcePath);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) throw StorageError("cannot read " + sourcePath);
    writeAtomic(m_filesDir + "/" + name, bytes.view());
    return name;
}

std::optional<std::string> FolderFileStore::read(const std::string& name) const {
    // Logged because store() never returns such a name; a well-formed name with no file is simply
    // none.
    if (!isStoredName(name)) {
        ServerLog::error("FileStore::read refused a malformed stored name");
        return std::nullopt;
    }
    std::ifstream in(m_filesDir + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return std::move(ss).str();
}

std::unique_ptr<StoredFile> FolderFileStore::open(const std::string& name) const {
    if (!isStoredName(name)) {
        ServerLog::error("FileStore::open refused a malformed stored name");
        return nullptr;
    }
    // The result keeps its own descriptor, so a picture removed while it is being read can still
    // be read to the end.
    return openPlainFile(m_filesDir + "/" + name);
}

void FolderFileStore::remove(const std::string& name) {
    if (!isStoredName(name)) return;
    ::unlink((m_filesDir + "/" + name).c_str());
}

void FolderFileStore::removeOrphans(const std::set<std::string>& referenced, std::chrono::seconds minimumAge) {
    std::error_code ec;
    int removed = 0;
    auto oldest = std::filesystem::file_time_type::clock::now() - minimumAge;
    // The two folders differ: in tmp/ everything goes whatever its age, while in files/ referenced
    // pictures stay and the age test protects recent ones.
    for (const auto& dir : {m_filesDir, m_tmpDir}) {
        for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (dir == m_filesDir && isStoredName(name) && referenced.count(name)) continue;
            if (dir == m_filesDir && minimumAge.count() > 0) {
                std::error_code timeError;
                auto written = std::filesystem::last_write_time(it->path(), timeError);
                // With a minimum age of one hour at 12:00, an unreferenced file from 11:30 stays
                // and one from 10:45 goes. A file whose time cannot be read stays too.
                if (timeError || written > oldest) continue;
            }
            std::filesystem::remove(it->path(), ec);
            ++removed;
        }
    }
    if (removed > 0) ServerLog::warn("removed " + std::to_string(removed) + " unreferenced files at start-up");
}

bool FileStore::isRelativePath(std::string_view path) {
    if (path.empty() || path.size() > 200) return false;
    std::size_t start = 0;
    // The "<=" gives a trailing slash its empty last part: for "books/" start reaches 6, equal to
    // the size, and the empty part is refused. For "books" start also becomes 6, past the size of
    // 5, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.';
            if (!plain) return false;
        }
        start = end + 1;
    }
    return true;
}

namespace {

// Throws where the picture methods return none, because these paths are built by the service and a
// bad one is a mistake in the calling code.
void checkRelative(const std::string& path) {
    if (!FileStore::isRelativePath(path)) throw std::invalid_argument("not a stored file path: " + path);
}

} // namespace

void FolderFileStore::put(const std::string& path, std::string_view bytes, bool durable) {
    checkRelative(path);
    std::string full = m_root + "/" + path;
    makeDirectory(parentOf(full));
    if (durable) {
        writeAtomic(full, bytes);
        return;
    }
    // A cache: written through a temporary name, without waiting for the disk.
    std::string tmp = full + ".tmp-" + Crypto::randomHex(8);
    {
        // The enclosing block destroys the stream, which flushes and closes it, before the rename;
        // otherwise the final name could appear on a file still lacking its last bytes.
        std::ofstream out(tmp, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::remove(tmp.c_str());
            throw StorageError("cannot write " + tmp);
        }
    }
    ::chmod(tmp.c_str(), 0600);
    // Replaces an older file in one step, so a reader gets either the old content or the new.
    if (std::rename(tmp.c_str(), full.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw StorageError("cannot rename " + tmp);
    }
}

// Holds the whole source in memory before writing it durably, so memory use grows with the file.
void FolderFileStore::putFileContent(const std::string& path, const std::string& sourcePath) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) throw StorageError("cannot read " + sourcePath);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) throw StorageError("cannot read " + sourcePath);
    put(path, bytes.view(), true);
}

std::optional<std::string> FolderFileStore::get(const std::string& path) const {
    checkRelative(path);
    std::ifstream in(m_root + "/" + path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

void FolderFileStore::removeFolder(const std::string& folder) {
    // Keeps the recursive removal below the root: an empty folder would name the root itself, and
    // ".." would climb out of it.
    checkRelative(folder);
    std::error_code ignored;
    std::filesystem::remove_all(m_root + "/" + folder, ignored);
}

} // namespace server
