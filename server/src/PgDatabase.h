#pragma once

#include "Database.h"

#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;

namespace server {

class PgStatement;

// One libpq connection to PostgreSQL with a cache of prepared statements keyed by their
// SQL text ("?" placeholders become "$1", "$2", ...). Results are read as text, except
// bytea, which travels binary.
class PgDatabase final : public Database {
public:
    // location: a "postgresql://" address as libpq takes it.
    explicit PgDatabase(const std::string& location);
    ~PgDatabase() override;

    Kind kind() const override { return Kind::PostgreSQL; }
    Statement prepare(const std::string& sql) override;
    void exec(const std::string& sql) override;
    void beginWrite() override;
    void commit() override;
    void rollback() override;
    std::uint64_t writeGeneration() override;
    void noteCommittedWrite() override;
    void rememberGeneration(std::uint64_t generation) override { m_generation = generation; }
    void forgetGeneration() override { m_generation = 0; }
    bool usable() const override;

    // Rewrites "?" placeholders (outside quotes) as "$n"; n is set to their count.
    static std::string numberPlaceholders(const std::string& sql, int& count);
    pg_conn* handle() const { return m_conn; }
    // Throws DatabaseError for a failed result (and clears it); busy when another try may pass.
    void check(pg_result* result, const char* what);
    bool inTransaction() const;
    std::string nextStatementName();

private:
    pg_conn* m_conn = nullptr;
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> m_cache;
    unsigned m_names = 0;
    std::uint64_t m_generation = 0; // 0: none remembered
};

} // namespace server
