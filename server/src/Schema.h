#pragma once

namespace server {

class Database;

// The service's own schema. migrate() brings any older database up to date inside one
// transaction per step and seeds the fixed rows. SQLite keeps its version in PRAGMA
// user_version, PostgreSQL in the table schema_version; each backend has its own steps
// (PostgreSQL's first step is SQLite's first four).
class Schema {
public:
    static constexpr int version = 4;
    static constexpr int postgresVersion = 3;
    static void migrate(Database& db);
    // The event types and the demonstration event, written by the first step.
    static void seed(Database& db);
    // The demonstration event every account can see.
    static constexpr const char* demoEventID = "20000000053";

private:
    static void migratePostgres(Database& db);
};

} // namespace server
