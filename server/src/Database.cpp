/*
 * Opens and configures SQLite connections, keeps their compiled statements, and lends the
 * connections out through a pool. A caller borrows a Lease, prepares statements on its Database
 * and groups writes in a Transaction; the Lease's destructor puts the connection back with its
 * statement cache still warm. A process-wide counter, shared by all connections, is raised after a
 * Transaction commits so that cached results can be matched to a state of the data.
 */
#include "Database.h"

#include "DatabaseError.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

Database::Database(const std::string& path) {
    // SQLite gives its -wal and -shm files the mode of the database file: make that
    // private before SQLite creates any of them.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // Covers files left over from an earlier run; when there are none, chmod fails and the result
    // is ignored.
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
    // NOMUTEX turns off SQLite's own locking of the connection, so only one thread at a time may
    // use it; a Lease holds it exclusively.
    int rc = sqlite3_open_v2(path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails: it carries the message and
        // still has to be closed.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("open " + path + ": " + message, false);
    }
    sqlite3_busy_timeout(m_db, 10000);
    // With plain result codes, the comparisons with SQLITE_BUSY and SQLITE_LOCKED below match;
    // extended codes would carry extra bits.
    sqlite3_extended_result_codes(m_db, 0);
    // WAL keeps readers off the writers' backs; FULL syncs every commit, so a committed
    // change survives a crash of the process or the machine.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

Database::~Database() {
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so these
    // go first.
    for (auto& entry : m_cache) {
        sqlite3_finalize(entry.second);
    }
    sqlite3_close(m_db);
}

Statement Database::prepare(const std::string& sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
        if (rc != SQLITE_OK) {
            throw DatabaseError("prepare: " + std::string(sqlite3_errmsg(m_db)), rc == SQLITE_BUSY);
        }
        it = m_cache.emplace(sql, stmt).first;
    }
    // The cache keeps ownership of the sqlite3_stmt. Two Statements made from the same SQL on one
    // connection share it, so they must not be stepped side by side.
    return Statement(m_db, it->second);
}

namespace {
std::atomic<std::uint64_t> g_writeGeneration{1};
}

std::uint64_t Database::writeGeneration() { return g_writeGeneration.load(std::memory_order_acquire); }
void Database::noteCommittedWrite() { g_writeGeneration.fetch_add(1, std::memory_order_acq_rel); }

void Database::exec(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw DatabaseError("exec: " + message, rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    }
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

Transaction::Transaction(Database& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    // If COMMIT throws, m_done stays false and the destructor rolls back; the counter is not
    // raised either.
    m_db.exec("COMMIT");
    m_done = true;
    Database::noteCommittedWrite();
}

DatabasePool::DatabasePool(std::string path) : m_path(std::move(path)) {}

DatabasePool::~DatabasePool() = default;

DatabasePool::Lease DatabasePool::borrow() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            auto db = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    // Reached only when no connection is idle, and after the lock is released, so a slow open does
    // not block other threads.
    return Lease(*this, std::make_unique<Database>(m_path));
}

void DatabasePool::giveBack(std::unique_ptr<Database> db) {
    if (!db) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(db));
}

} // namespace server
