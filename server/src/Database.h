#pragma once

#include "Statement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// One connection to the service's database. Two backends implement it: SQLite (one file in
// the data folder, the embedded default) and PostgreSQL (shared by several service processes).
// Handlers write SQL both understand: "?" placeholders, ON CONFLICT, RETURNING.
class Database {
public:
    enum class Kind { SQLite, PostgreSQL };
    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    virtual Kind kind() const = 0;
    // Prepared once per connection and cached by SQL text.
    virtual Statement prepare(const std::string& sql) = 0;
    // Runs SQL text without parameters (may hold several statements).
    virtual void exec(const std::string& sql) = 0;
    // A write transaction that no other writer runs beside (SQLite: BEGIN IMMEDIATE;
    // PostgreSQL: a transaction-wide advisory lock), so a read followed by a write inside it
    // sees no one else's change in between, in every process.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Grows after every committed write of any connection (taken after the commit, so a
    // reader that saw an older value may not trust what it read). SQLite: this process's
    // writes (it is the only writer of its file); PostgreSQL: every process's.
    virtual std::uint64_t writeGeneration() = 0;
    virtual void noteCommittedWrite() = 0;
    // A generation this connection read along with something else (PostgreSQL: with the
    // session, saving a round trip); writeGeneration() answers it until this connection
    // writes or goes back to its pool.
    virtual void rememberGeneration(std::uint64_t) {}
    virtual void forgetGeneration() {}
    // False once the connection is lost; the pool then drops it.
    virtual bool usable() const { return true; }

protected:
    Database() = default;
};

// A scoped write transaction (see Database::beginWrite). Rolls back unless commit() was called.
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
    using Factory = std::function<std::unique_ptr<Database>()>;
    explicit DatabasePool(Factory factory);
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
    Factory m_factory;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Database>> m_idle;
};

// Opens the database a service runs on: a "postgresql://" or "postgres://" address opens
// PostgreSQL, anything else is the path of a SQLite file.
std::unique_ptr<Database> openDatabase(const std::string& location);
bool isPostgresLocation(const std::string& location);

} // namespace server
