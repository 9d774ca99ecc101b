#include "FileStore.h"

#include "Crypto.h"
#include "ServerLog.h"
#include "StorageError.h"

#include <algorithm>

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

void syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

FileStore::FileStore(std::string root, const std::string& localDir, bool exclusive)
    : m_dataDir(std::move(root)), m_filesDir(m_dataDir + "/files"), m_tmpDir(localDir + "/tmp") {
    makeDirectory(m_dataDir);
    makeDirectory(localDir);
    // One service per folder: a second one's start-up (migrations, seeding, the sweep of unreferenced
    // files) would run over the first one's work. The lock goes with the process, however it ends.
    // Processes sharing their files on one database each lock their own folder instead.
    const std::string lockPath = (exclusive ? m_dataDir : localDir) + "/service.lock";
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) throw StorageError("cannot open " + lockPath + ": " + std::strerror(errno));
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (error == EWOULDBLOCK) throw StorageError("the data folder " + m_dataDir + " is in use by another service");
        throw StorageError("cannot lock " + lockPath + ": " + std::strerror(error));
    }
    makeDirectory(m_filesDir);
    makeDirectory(m_tmpDir);
}

FileStore::~FileStore() {
    if (m_lockFd >= 0) ::close(m_lockFd);
}

void FileStore::makeDirectory(const std::string& path) {
    // Every level made here is private (0700), not only the last: "books/<token>" must
    // not leave "books/" readable by others.
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (std::filesystem::path p = path; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw StorageError("cannot create folder " + it->string() + ": " + std::strerror(errno));
        ::chmod(it->c_str(), 0700);
    }
    if (!std::filesystem::is_directory(path, ec)) throw StorageError("cannot create folder " + path + ": not a folder");
    ::chmod(path.c_str(), 0700);
}

void FileStore::writeAtomic(const std::string& path, std::string_view bytes) {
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
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw StorageError("cannot sync " + tmp);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw StorageError("cannot rename " + tmp + ": " + std::strerror(errno));
    }
    syncPath(parentOf(path), O_RDONLY | O_DIRECTORY);
}

bool FileStore::isStoredName(std::string_view name) {
    auto dot = name.find('.');
    if (dot != 32) return false;
    if (!std::all_of(name.begin(), name.begin() + 32, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    std::string_view ext = name.substr(33);
    return ext == "jpg" || ext == "png";
}

std::string FileStore::store(std::string_view bytes, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
    // Written into files/ directly through a temporary name; removeOrphans clears any
    // file whose row never committed.
    writeAtomic(m_filesDir + "/" + name, bytes);
    return name;
}

std::string FileStore::storeFileContent(const std::string& sourcePath, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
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

std::optional<std::string> FileStore::read(const std::string& name) const {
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

std::optional<std::string> FileStore::pathOf(const std::string& name) const {
    if (!isStoredName(name)) {
        ServerLog::error("FileStore::pathOf refused a malformed stored name");
        return std::nullopt;
    }
    return m_filesDir + "/" + name;
}

void FileStore::remove(const std::string& name) const {
    if (!isStoredName(name)) return;
    ::unlink((m_filesDir + "/" + name).c_str());
}

void FileStore::removeOrphans(const std::set<std::string>& referenced, std::chrono::seconds minimumAge) const {
    std::error_code ec;
    int removed = 0;
    auto oldest = std::filesystem::file_time_type::clock::now() - minimumAge;
    for (const auto& dir : {m_filesDir, m_tmpDir}) {
        for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (dir == m_filesDir && isStoredName(name) && referenced.count(name)) continue;
            if (dir == m_filesDir && minimumAge.count() > 0) {
                std::error_code timeError;
                auto written = std::filesystem::last_write_time(it->path(), timeError);
                if (timeError || written > oldest) continue;
            }
            std::filesystem::remove(it->path(), ec);
            ++removed;
        }
    }
    if (removed > 0) ServerLog::warn("removed " + std::to_string(removed) + " unreferenced files at start-up");
}

} // namespace server
