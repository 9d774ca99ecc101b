#pragma once

#include "Database.h"

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace server {

class SqliteStatement;

// One SQLite connection (WAL, foreign keys, busy timeout) with a cache of prepared
// statements keyed by their SQL text.
class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;

    Kind kind() const override { return Kind::SQLite; }
    Statement prepare(const std::string& sql) override;
    void exec(const std::string& sql) override;
    void beginWrite() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }
    std::uint64_t writeGeneration() override;
    void noteCommittedWrite() override;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_cache;
};

} // namespace server
