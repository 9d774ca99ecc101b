/*
 * Implements the scoped write transaction and the pool of database connections. A borrowed
 * connection returns to the pool when its Lease ends, and a location's prefix decides which
 * backend is opened.
 */
#include "Database.h"

#include "PgDatabase.h"
#include "SqliteDatabase.h"

namespace server {

Transaction::Transaction(Database& db) : m_db(db) { m_db.beginWrite(); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    // m_done is set only after the commit has succeeded, so a commit that throws is still rolled
    // back by the destructor. The write is noted last, because a generation must not grow before
    // its change is visible.
    m_db.commit();
    m_done = true;
    m_db.noteCommittedWrite();
}

DatabasePool::DatabasePool(Factory factory) : m_factory(std::move(factory)) {}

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
    // Opened outside the lock, so a slow connect does not hold up other threads. The pool sets no
    // upper limit.
    return Lease(*this, m_factory());
}

void DatabasePool::giveBack(std::unique_ptr<Database> db) {
    if (!db || !db->usable()) return;
    // What it remembered belongs to the request that is over.
    db->forgetGeneration();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(db));
}

bool isPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> openDatabase(const std::string& location) {
    if (isPostgresLocation(location)) return std::make_unique<PgDatabase>(location);
    return std::make_unique<SqliteDatabase>(location);
}

} // namespace server
