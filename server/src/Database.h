#pragma once

#include "Statement.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

// One SQLite connection (WAL, foreign keys, busy timeout) with a cache of prepared
// statements keyed by their SQL text.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(const std::string& sql);
    // Grows after every committed write of any connection in this process (taken after
    // the commit, so a reader that saw an older value may not trust what it read).
    static std::uint64_t writeGeneration();
    static void noteCommittedWrite();
    void exec(const std::string& sql);
    std::int64_t lastInsertId() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// A scoped write transaction (BEGIN IMMEDIATE, so concurrent writers queue up front
// instead of failing half-way). Rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// Connections shared by the request threads; each request borrows one.
class DatabasePool {
public:
    explicit DatabasePool(std::string path);
    ~DatabasePool();

    class Lease {
    public:
        Lease(DatabasePool& pool, std::unique_ptr<Database> db) : m_pool(pool), m_db(std::move(db)) {}
        ~Lease() { m_pool.giveBack(std::move(m_db)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& operator*() { return *m_db; }
        Database* operator->() { return m_db.get(); }

    private:
        DatabasePool& m_pool;
        std::unique_ptr<Database> m_db;
    };

    Lease borrow();

private:
    void giveBack(std::unique_ptr<Database> db);
    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Database>> m_idle;
};

} // namespace server
