/*
 * Runs SQL on one SQLite connection and turns SQLite's result codes into DatabaseError, with a
 * flag for a busy database. prepare hands out a Statement over a cached SqliteStatement; the
 * caller binds it, then steps or runs it, and the Statement's destruction resets the cached one
 * for its next use. A statement run to completion outside a transaction advances a counter shared
 * by the connections of the process.
 */
#include "SqliteDatabase.h"

#include "DatabaseError.h"

#include <sqlite3.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace {

std::atomic<std::uint64_t> g_writeGeneration{1};

[[noreturn]] void fail(sqlite3* db, int rc, const char* what) {
    bool busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db), busy);
}

} // namespace

class SqliteStatement final : public StatementImpl {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bindInteger(int index, std::int64_t value) override {
        int rc = sqlite3_bind_int64(m_stmt, index, value);
        if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    }
    void bindText(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's view may
        // end before the statement runs.
        int rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    }
    void bindBlob(int index, const void* data, std::size_t size) override {
        int rc = sqlite3_bind_blob(m_stmt, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    }
    void bindNull(int index) override {
        int rc = sqlite3_bind_null(m_stmt, index);
        if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    }
    bool step() override {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_db, rc, "step");
    }
    int run() override {
        while (step()) {
        }
        // sqlite3_changes speaks for the last INSERT, UPDATE or DELETE finished on the connection,
        // so it is read before anything else runs there.
        int changes = sqlite3_changes(m_db);
        noteIfCommitted();
        return changes;
    }
    std::int64_t insertReturningID() override {
        if (!step()) throw DatabaseError("insert returned no row", false);
        // Read now, since the next step() ends this row. Stepping on to the end completes the
        // statement, which is what commits it outside a transaction.
        std::int64_t id = integer(0);
        while (step()) {
        }
        noteIfCommitted();
        return id;
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const override {
        const unsigned char* p = sqlite3_column_text(m_stmt, column);
        // Asked after sqlite3_column_text, which may convert the value and so change its byte
        // count. A NULL column gives an empty string; isNull tells the two apart.
        int n = sqlite3_column_bytes(m_stmt, column);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }
    std::string blob(int column) const override {
        const void* p = sqlite3_column_blob(m_stmt, column);
        int n = sqlite3_column_bytes(m_stmt, column);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    void reset() override {
        sqlite3_reset(m_stmt);
        // sqlite3_reset leaves the bound values in place; without this, a later use that binds
        // fewer would run with old ones.
        sqlite3_clear_bindings(m_stmt);
    }

private:
    // Outside a transaction the statement has committed; inside one, commit() counts.
    void noteIfCommitted() {
        if (sqlite3_get_autocommit(m_db)) g_writeGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // SQLite gives its -wal and -shm files the mode of the database file: make that
    // private before SQLite creates any of them.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The mode given to open counts only for a new file, hence the fchmod for one already there. A
    // failed open is passed over here, as sqlite3_open_v2 below tries the path itself.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
    // SQLITE_OPEN_NOMUTEX drops SQLite's lock on the connection, so two threads must not use it at
    // once.
    int rc = sqlite3_open_v2(path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("open " + path + ": " + message, false);
    }
    sqlite3_busy_timeout(m_db, 10000);
    // Plain result codes, so that fail and exec can compare with SQLITE_BUSY and SQLITE_LOCKED
    // directly.
    sqlite3_extended_result_codes(m_db, 0);
    // WAL keeps readers off the writers' backs; FULL syncs every commit, so a committed
    // change survives a crash of the process or the machine.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

SqliteDatabase::~SqliteDatabase() {
    // Finalizes the statements first: sqlite3_close refuses while any is left.
    m_cache.clear();
    sqlite3_close(m_db);
}

// The unique_ptr keeps a statement's address fixed when the map grows. Two live Statements of the
// same SQL text would share one cursor and one set of bindings, so the first must be gone before
// the second is prepared. Entries stay until the connection closes.
Statement SqliteDatabase::prepare(const std::string& sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
        if (rc != SQLITE_OK) {
            throw DatabaseError("prepare: " + std::string(sqlite3_errmsg(m_db)), rc == SQLITE_BUSY);
        }
        it = m_cache.emplace(sql, std::make_unique<SqliteStatement>(m_db, stmt)).first;
    }
    return Statement(it->second.get());
}

std::uint64_t SqliteDatabase::writeGeneration() { return g_writeGeneration.load(std::memory_order_acquire); }
void SqliteDatabase::noteCommittedWrite() { g_writeGeneration.fetch_add(1, std::memory_order_acq_rel); }

void SqliteDatabase::exec(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw DatabaseError("exec: " + message, rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    }
}

} // namespace server
