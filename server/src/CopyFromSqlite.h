#pragma once

#include <cstdint>
#include <string>

namespace server {

// Moves an embedded service's data folder (SQLite database and files) into a PostgreSQL
// database and a files folder. The target database must hold no accounts yet (it is
// migrated first); everything is copied in one transaction, row ids kept, and the files
// (pictures, book pages, thumbnails, mails) copied under filesDir, or into the database
// when filesDir is Service::databaseFiles ("database"). The source folder is
// locked meanwhile, so no service may be running on it.
struct CopyReport {
    std::int64_t rows = 0;
    std::int64_t files = 0;
};
CopyReport copyFromSqlite(const std::string& sqliteDataDir, const std::string& postgresLocation,
                          const std::string& filesDir);

} // namespace server
