/*
 * Keeps files in PostgreSQL and stores equal content once. A path in stored_files names a SHA-256,
 * file_contents counts the paths that name it, and file_chunks holds its bytes in numbered pieces.
 * A write or removal changes paths and counts in one transaction, and content goes when its count
 * reaches zero. Opening a path fetches just the digest and size; the bytes follow on connections
 * borrowed for each read. Work that PostgreSQL answers with busy is run again from its beginning,
 * so it must be able to start over.
 */
#include "DatabaseFileStore.h"

#include "Crypto.h"
#include "DatabaseError.h"
#include "ServerLog.h"
#include "Service.h"
#include "StorageError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

namespace server {

namespace {

// Writers of one path take turns on this lock (with the path's hash), so that two writes of
// a path never both count their content without the other's being let go.
constexpr int kPathLockClass = 0x5a46;
// Counts the first attempt too: the waits are 20, 40, 80 and 160 ms, and a fifth busy answer is
// passed on.
constexpr int kRetries = 5;

// Rolls back unless committed, so that a failure returns a clean connection to the pool.
class FileTransaction {
public:
    // A plain BEGIN rather than beginWrite(), which would let one writer at a time into the whole
    // database. Here writers of different paths can run side by side, and lockPath() orders those
    // of the same path.
    explicit FileTransaction(Database& db) : m_db(db) { m_db.exec("BEGIN"); }
    // An exception leaving a destructor would end the process, so a failing rollback is swallowed.
    // Declare the transaction after the lease: it is then destroyed first, while the connection is
    // still held.
    ~FileTransaction() {
        if (m_open) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_open = false;
        m_db.commit();
    }

private:
    Database& m_db;
    bool m_open = true;
};

// Runs work again when PostgreSQL answers busy (a deadlock between two writers, a lost
// connection): nothing was committed.
template <typename Work>
auto retried(Work work) {
    for (int attempt = 0;; ++attempt) {
        try {
            return work();
        } catch (const DatabaseError& e) {
            // Other database errors are not repeated, and a plain StorageError is not caught here
            // at all.
            if (!e.busy() || attempt + 1 >= kRetries) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
        }
    }
}

// PostgreSQL frees this lock when the transaction ends, so it must be taken inside one. Two paths
// with the same hash merely wait for each other.
void lockPath(Database& db, const std::string& path) {
    Statement st = db.prepare("SELECT pg_advisory_xact_lock(" + std::to_string(kPathLockClass) + ", hashtext(?))");
    st.bind(1, path);
    st.step();
}

// One less path names this content; the last one takes the content (and its pieces) along.
void release(Database& db, const std::string& digest) {
    // The update also locks the content's row until the transaction ends, so a writer that wants
    // to count the same content waits for the outcome.
    Statement st = db.prepare("UPDATE file_contents SET refs = refs - 1 WHERE sha256 = ? RETURNING refs");
    st.bind(1, digest);
    if (st.step() && st.integer(0) <= 0) db.prepare("DELETE FROM file_contents WHERE sha256 = ?").bind(1, digest).run();
}

void checkRelative(const std::string& path) {
    if (!FileStore::isRelativePath(path)) throw std::invalid_argument("not a stored file path: " + path);
}

std::string hexOf(const unsigned char* bytes, unsigned size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        // High half first: the byte 0x5a becomes "5a". put() takes its digests from
        // Crypto::sha256Hex, and equal content is shared between the two only while both spell a
        // digest alike.
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// The SHA-256 of a file read in pieces, and its length.
std::pair<std::string, std::uint64_t> digestOf(StoredFile& file) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw StorageError("SHA-256 unavailable");
    std::string piece;
    for (std::uint64_t offset = 0; offset < file.size(); offset += piece.size()) {
        file.read(offset, DatabaseFileStore::chunkBytes, piece);
        EVP_DigestUpdate(ctx.get(), piece.data(), piece.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &size);
    return {hexOf(digest, size), file.size()};
}

// Reads content by digest, not by path, so a path that is overwritten after opening does not mix
// old and new bytes in one transfer. It borrows a connection per read and must not outlive the
// pool.
class DatabaseFile final : public StoredFile {
public:
    DatabaseFile(DatabasePool& pool, std::string digest, std::uint64_t size)
        : m_pool(pool), m_digest(std::move(digest)), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    void read(std::uint64_t offset, std::size_t bytes, std::string& out) override {
        out.clear();
        // Reading at or past the end gives an empty result, not an error. It also ensures that end
        // is at least 1 for the end - 1 below.
        if (offset >= m_size || bytes == 0) return;
        std::uint64_t end = std::min<std::uint64_t>(m_size, offset + bytes);
        const std::uint64_t chunk = DatabaseFileStore::chunkBytes;
        // The last piece is inclusive. If pieces were 100 bytes, reading 100 bytes at offset 150
        // gives end 250 and pieces 1 to 2: bytes 50 to 99 of piece 1, then 0 to 49 of piece 2.
        std::int64_t first = static_cast<std::int64_t>(offset / chunk), last = static_cast<std::int64_t>((end - 1) / chunk);
        out.reserve(static_cast<std::size_t>(end - offset));
        retried([&] {
            // An attempt that broke off may have appended some pieces already.
            out.clear();
            auto db = m_pool.borrow();
            Statement st = db->prepare("SELECT n, data FROM file_chunks WHERE sha256 = ? AND n BETWEEN ? AND ? ORDER BY n");
            st.bind(1, m_digest).bind(2, first).bind(3, last);
            std::int64_t expected = first;
            while (st.step()) {
                // A gap in the numbers stops the loop, and the length check after it then reports
                // the content as incomplete.
                if (st.integer(0) != expected) break;
                std::string data = st.blob(1);
                std::uint64_t start = static_cast<std::uint64_t>(expected) * chunk;
                std::uint64_t from = std::max(offset, start) - start;
                std::uint64_t to = std::min<std::uint64_t>(end, start + data.size());
                if (to <= start + from) break;
                out.append(data, static_cast<std::size_t>(from), static_cast<std::size_t>(to - start - from));
                ++expected;
            }
            return 0;
        });
        // Content let go while it was being read (its last path removed) ends the transfer.
        if (out.size() != end - offset) throw StorageError("a stored file is incomplete");
    }

private:
    DatabasePool& m_pool;
    std::string m_digest;
    std::uint64_t m_size;
};

} // namespace

// An empty localDir leaves the store without a folder lock and with m_tmpDir empty, which
// removeOrphans() takes as nothing to sweep.
DatabaseFileStore::DatabaseFileStore(DatabasePool& pool, const std::string& localDir) : m_pool(pool) {
    if (localDir.empty()) return;
    makeDirectory(localDir);
    m_lock = std::make_unique<FolderLock>(localDir);
    m_tmpDir = localDir + "/tmp";
    makeDirectory(m_tmpDir);
}

// Points path at the content and stores the bytes only if no other path has brought them in. The
// source is called with rising offsets and again from 0 on a retry, so it must be able to deliver
// the same bytes twice.
void DatabaseFileStore::write(const std::string& path, std::uint64_t size, const std::string& digest,
                              const Source& source) {
    retried([&] {
        auto db = m_pool.borrow();
        FileTransaction tx(*db);
        // Taken before the old digest is read, so that no other writer of this path can change it
        // before the commit.
        lockPath(*db, path);
        std::optional<std::string> old;
        {
            Statement st = db->prepare("SELECT sha256 FROM stored_files WHERE path = ?");
            st.bind(1, path);
            if (st.step()) old = st.text(0);
        }
        // A new path has no old digest, which also compares as different. Writing the same content
        // again skips the count and only renews the created time.
        if (old != digest) {
            std::int64_t refs = 0;
            {
                Statement st = db->prepare(
                    "INSERT INTO file_contents (sha256, size, refs) VALUES (?, ?, 1)"
                    " ON CONFLICT (sha256) DO UPDATE SET refs = file_contents.refs + 1 RETURNING refs");
                st.bind(1, digest).bind(2, static_cast<std::int64_t>(size));
                if (!st.step()) throw StorageError("file content not counted");
                refs = st.integer(0);
            }
            // New content: its pieces go in with it (a writer of the same bytes beside this one
            // waits for this commit and only counts them).
            if (refs == 1) {
                std::string piece;
                std::int64_t n = 0;
                // DatabaseFile finds a piece by dividing the offset by chunkBytes, so every piece
                // but the last must be full. Empty content has a row in file_contents but no
                // pieces.
                for (std::uint64_t offset = 0; offset < size; offset += piece.size(), ++n) {
                    source(offset, chunkBytes, piece);
                    // An empty piece would not move the offset, and the loop would never end.
                    if (piece.empty()) throw StorageError("the file to store shrank");
                    db->prepare("INSERT INTO file_chunks (sha256, n, data) VALUES (?, ?, ?)")
                        .bind(1, digest).bind(2, n).bindBlob(3, piece.data(), piece.size()).run();
                }
            }
        }
        db->prepare("INSERT INTO stored_files (path, sha256, created) VALUES (?, ?, ?)"
                    " ON CONFLICT (path) DO UPDATE SET sha256 = excluded.sha256, created = excluded.created")
            .bind(1, path).bind(2, digest).bind(3, Service::now()).run();
        // The old content is let go only after the path names the new one, so content that is
        // deleted here has no path left.
        if (old && *old != digest) release(*db, *old);
        tx.commit();
        return 0;
    });
}

// Runs a DELETE with one placeholder that returns the sha256 of each path removed, then gives back
// one reference per row. When nothing matches, it commits without a change.
void DatabaseFileStore::unlink(const std::string& sql, const std::string& parameter) {
    retried([&] {
        auto db = m_pool.borrow();
        FileTransaction tx(*db);
        std::vector<std::string> digests;
        {
            Statement st = db->prepare(sql);
            st.bind(1, parameter);
            while (st.step()) digests.push_back(st.text(0));
        }
        // In one order, so that two of these never wait for each other.
        std::sort(digests.begin(), digests.end());
        // Two removed paths with the same content list its digest twice, and both entries count:
        // refs goes from 2 to 1 to 0, and the second release deletes the content. Do not remove
        // duplicates here.
        for (const auto& digest : digests) release(*db, digest);
        tx.commit();
        return 0;
    });
}

// The name is 32 random hex characters, a dot and the extension. It is checked before anything is
// written, so a bad extension leaves no trace, and the caller gets it without the "files/" prefix.
std::string DatabaseFileStore::store(std::string_view bytes, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
    put("files/" + name, bytes, true);
    return name;
}

std::string DatabaseFileStore::storeFileContent(const std::string& sourcePath, const std::string& extension) {
    std::string name = Crypto::randomHex(16) + "." + extension;
    if (!isStoredName(name)) throw std::runtime_error("bad extension");
    putFileContent("files/" + name, sourcePath);
    return name;
}

void DatabaseFileStore::put(const std::string& path, std::string_view bytes, bool) {
    checkRelative(path);
    // The view is not copied; it must stay valid until write() returns. substr() shortens the last
    // piece to what is left.
    write(path, bytes.size(), Crypto::sha256Hex(bytes), [bytes](std::uint64_t offset, std::size_t n, std::string& out) {
        out.assign(bytes.substr(static_cast<std::size_t>(offset), n));
    });
}

void DatabaseFileStore::putFileContent(const std::string& path, const std::string& sourcePath) {
    checkRelative(path);
    auto source = openPlainFile(sourcePath);
    if (!source) throw StorageError("cannot read " + sourcePath);
    // The digest has to be known before write() can tell whether the content is already stored, so
    // a new file is read twice, in pieces rather than as a whole.
    auto [digest, size] = digestOf(*source);
    write(path, size, digest, [&](std::uint64_t offset, std::size_t n, std::string& out) { source->read(offset, n, out); });
}

// Returns null for an unknown path. A file that is returned has had none of its bytes read yet, so
// incomplete content shows up as an exception from its read().
std::unique_ptr<StoredFile> DatabaseFileStore::openPath(const std::string& path) const {
    return retried([&]() -> std::unique_ptr<StoredFile> {
        auto db = m_pool.borrow();
        Statement st = db->prepare(
            "SELECT c.sha256, c.size FROM stored_files s JOIN file_contents c ON c.sha256 = s.sha256 WHERE s.path = ?");
        st.bind(1, path);
        if (!st.step()) return nullptr;
        return std::make_unique<DatabaseFile>(m_pool, st.text(0), static_cast<std::uint64_t>(st.integer(1)));
    });
}

std::unique_ptr<StoredFile> DatabaseFileStore::open(const std::string& name) const {
    if (!isStoredName(name)) {
        ServerLog::error("FileStore::open refused a malformed stored name");
        return nullptr;
    }
    return openPath("files/" + name);
}

// A missing path gives nullopt, while a malformed one throws. The whole file is held in memory;
// openPath() allows reading it in pieces.
std::optional<std::string> DatabaseFileStore::get(const std::string& path) const {
    checkRelative(path);
    auto file = openPath(path);
    if (!file) return std::nullopt;
    std::string bytes;
    file->read(0, static_cast<std::size_t>(file->size()), bytes);
    return bytes;
}

std::optional<std::string> DatabaseFileStore::read(const std::string& name) const {
    if (!isStoredName(name)) {
        ServerLog::error("FileStore::read refused a malformed stored name");
        return std::nullopt;
    }
    return get("files/" + name);
}

void DatabaseFileStore::remove(const std::string& name) {
    if (!isStoredName(name)) return;
    unlink("DELETE FROM stored_files WHERE path = ? RETURNING sha256", "files/" + name);
}

void DatabaseFileStore::removeFolder(const std::string& folder) {
    checkRelative(folder);
    // The slash keeps the match to this folder: removing "books/ab" leaves "books/abc/1.jpg"
    // alone.
    unlink("DELETE FROM stored_files WHERE starts_with(path, ?) RETURNING sha256", folder + "/");
}

// Empties the tmp folder whatever the age of its files, then removes stored files that no name in
// referenced covers. The minimum age spares files written recently, whose names may not have
// reached the caller's set.
void DatabaseFileStore::removeOrphans(const std::set<std::string>& referenced, std::chrono::seconds minimumAge) {
    std::error_code ec;
    if (!m_tmpDir.empty()) {
        for (auto it = std::filesystem::directory_iterator(m_tmpDir, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec))
            std::filesystem::remove(it->path(), ec);
    }
    std::vector<std::string> orphans;
    {
        auto db = m_pool.borrow();
        Statement st = db->prepare("SELECT path FROM stored_files WHERE starts_with(path, 'files/') AND created <= ?");
        st.bind(1, Service::now() - static_cast<std::int64_t>(minimumAge.count()));
        while (st.step()) {
            // Cuts off the 6 characters of "files/", because referenced holds bare names.
            std::string name = st.text(0).substr(6);
            if (!referenced.count(name)) orphans.push_back(name);
        }
    }
    // Runs after the block above has returned its connection, as remove() borrows one for itself,
    // with a transaction per file.
    for (const auto& name : orphans) remove(name);
    if (!orphans.empty())
        ServerLog::warn("removed " + std::to_string(orphans.size()) + " unreferenced files at start-up");
}

} // namespace server
