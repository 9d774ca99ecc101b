/*
 * Wraps a prepared SQLite statement: bind values, then step() through rows or run() to the end.
 * Failures become DatabaseError. The statement is reset, not finalized, on destruction, so the
 * handle belongs to whoever prepared it.
 */
#include "Statement.h"

#include "Database.h"
#include "DatabaseError.h"

#include <sqlite3.h>

namespace server {

namespace {
[[noreturn]] void fail(sqlite3* db, int rc, const char* what) {
    // Service::handle() repeats a request only when this flag is set.
    bool busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db), busy);
}
}

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) {
    // Leaves the moved-from object without a handle, so only one destructor resets the statement.
    other.m_stmt = nullptr;
}

Statement::~Statement() {
    if (m_stmt) {
        // The reset ends a read left unfinished; it keeps bound values, so they are cleared
        // separately.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
    int rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
    int rc = sqlite3_bind_blob(m_stmt, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK) fail(m_db, rc, "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(m_db, rc, "step");
}

int Statement::run() {
    // Any rows the statement returns are discarded.
    while (step()) {
    }
    int changes = sqlite3_changes(m_db);
    // Outside a transaction the statement has committed; inside one, commit() counts.
    if (sqlite3_get_autocommit(m_db)) Database::noteCommittedWrite();
    return changes;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(m_stmt, column);
    // Asked for after the text, because fetching the text may convert the value and change its
    // length. Using the length keeps embedded zero bytes; NULL becomes an empty string, which
    // isNull() can tell apart.
    int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::string Statement::blob(int column) const {
    const void* p = sqlite3_column_blob(m_stmt, column);
    int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

} // namespace server
