#pragma once

namespace server {

class Database;

// The service's own schema, versioned by PRAGMA user_version. migrate() brings any older
// database up to date inside one transaction per step and seeds the fixed rows.
class Schema {
public:
    static constexpr int version = 4;
    static void migrate(Database& db);
    // The demonstration event every account can see.
    static constexpr const char* demoEventID = "20000000053";
};

} // namespace server
