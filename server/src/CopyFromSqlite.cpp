/*
 * Copies a SQLite data folder into PostgreSQL: first the tables row by row, then the files on
 * disk. The source folder stays locked throughout, and both databases are migrated to the current
 * schema before a row is read, so that the column names match. The rows travel in one transaction
 * on the target, which is committed after the last file has been written. A run that fails earlier
 * therefore leaves no rows behind, though files already written stay, and the next run writes them
 * again under the same paths.
 */
#include "CopyFromSqlite.h"

#include "DatabaseFileStore.h"
#include "FileStore.h"
#include "PgDatabase.h"
#include "Schema.h"
#include "ServerLog.h"
#include "Service.h"
#include "SqliteDatabase.h"
#include "StorageError.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

namespace server {

namespace {

// In the order their references need.
const char* const kTables[] = {"users",        "sessions",       "event_types", "events",     "members",
                               "event_images", "memos",          "invites",     "optouts",    "email_msgs",
                               "books",        "card_tokens",    "print_orders", "password_resets",
                               "gallery_shares"};
// Tables whose id PostgreSQL hands out: the next one follows the copied rows.
const char* const kIdentityTables[] = {"users", "events", "memos", "invites", "email_msgs", "books"};
// The folders under a data folder that hold the service's files.
const char* const kFolders[] = {"files", "books", "thumbs", "outbox"};

// Copies one table without knowing its columns: the names come from the SELECT's result and go
// into the INSERT, so the column order may differ between the two databases, but each source
// column must exist in the target. The table name is pasted into the SQL, so it must come from a
// fixed list such as kTables.
std::int64_t copyTable(SqliteDatabase& from, Database& to, const std::string& table) {
    sqlite3_stmt* raw = nullptr;
    std::string select = "SELECT * FROM " + table;
    if (sqlite3_prepare_v2(from.handle(), select.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw StorageError("cannot read " + table + ": " + sqlite3_errmsg(from.handle()));
    // Finalizes the statement on every way out, including a throw from the target database.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    int columns = sqlite3_column_count(raw);
    std::string insert = "INSERT INTO " + table + " (";
    std::string marks;
    for (int c = 0; c < columns; ++c) {
        // For columns id and name this builds "INSERT INTO t (id, name) VALUES (?, ?)".
        insert += (c ? ", " : "") + std::string(sqlite3_column_name(raw, c));
        marks += c ? ", ?" : "?";
    }
    insert += ") VALUES (" + marks + ")";
    std::int64_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        Statement out = to.prepare(insert);
        for (int c = 0; c < columns; ++c) {
            // SQLite keeps a type per value, not per column, so the type is asked again for each
            // row. Text and floating-point values both take the default branch and are handed over
            // as text.
            switch (sqlite3_column_type(raw, c)) {
            case SQLITE_INTEGER: out.bind(c + 1, static_cast<std::int64_t>(sqlite3_column_int64(raw, c))); break;
            case SQLITE_NULL: out.bindNull(c + 1); break;
            case SQLITE_BLOB:
                out.bindBlob(c + 1, sqlite3_column_blob(raw, c), static_cast<std::size_t>(sqlite3_column_bytes(raw, c)));
                break;
            default:
                out.bind(c + 1, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(raw, c))));
            }
        }
        out.run();
        ++rows;
    }
    // The loop also ends on a read error. Without this check a table read halfway would pass as
    // complete.
    if (rc != SQLITE_DONE) throw StorageError("cannot read " + table + ": " + sqlite3_errmsg(from.handle()));
    return rows;
}

// put(relative path, source path) copies one file.
std::int64_t copyFiles(const std::string& fromDir, const std::function<void(const std::string&, const std::string&)>& put) {
    std::int64_t count = 0;
    for (const char* folder : kFolders) {
        std::filesystem::path source = std::filesystem::path(fromDir) / folder;
        std::error_code ec;
        // A folder that is missing is skipped and counts no files.
        if (!std::filesystem::is_directory(source, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(source); it != std::filesystem::recursive_directory_iterator();
             ++it) {
            // is_regular_file() follows links, so links need their own test to be left out.
            if (it->is_symlink() || !it->is_regular_file()) continue;
            // The path keeps its folder: books/t/1.jpg under fromDir is put as "books/t/1.jpg".
            put(std::filesystem::relative(it->path(), fromDir).string(), it->path().string());
            ++count;
        }
    }
    return count;
}

} // namespace

CopyReport copyFromSqlite(const std::string& sqliteDataDir, const std::string& postgresLocation,
                          const std::string& filesDir) {
    // Checked before the folder is locked or either database is opened.
    if (!std::filesystem::exists(sqliteDataDir + "/service.db"))
        throw StorageError("no service database in " + sqliteDataDir);
    // Holds the source folder's lock: no service may write it meanwhile.
    FolderLock sourceLock(sqliteDataDir);
    SqliteDatabase from(sqliteDataDir + "/service.db");
    Schema::migrate(from);
    PgDatabase to(postgresLocation);
    Schema::migrate(to);
    CopyReport report;
    {
        // The count runs before the DELETE below, so a target with accounts is refused while its
        // rows are untouched.
        Statement users = to.prepare("SELECT COUNT(*) FROM users");
        if (users.step() && users.integer(0) > 0) throw StorageError("the PostgreSQL database already has accounts");
    }
    Transaction tx(to);
    // The first step's fixed rows come from the source instead.
    to.exec("DELETE FROM events; DELETE FROM event_types");
    for (const char* table : kTables) report.rows += copyTable(from, to, table);
    for (const char* table : kIdentityTables) {
        std::string t(table);
        // With false as its last argument, setval makes the next id exactly the given number: a
        // highest id of 41 gives 42, and an empty table gives 0 + 1 = 1.
        to.exec("SELECT setval(pg_get_serial_sequence('" + t + "', 'id'), COALESCE((SELECT MAX(id) FROM " + t +
                "), 0) + 1, false)");
    }
    // Files first, the commit last: a failed copy leaves the database as it was.
    if (filesDir == Service::databaseFiles) {
        // Each file is its own transaction on another connection, committed before the rows.
        DatabasePool pool([&postgresLocation] { return std::make_unique<PgDatabase>(postgresLocation); });
        // The empty folder name makes the store work without a lock or a tmp folder of its own.
        DatabaseFileStore files(pool, std::string());
        report.files = copyFiles(sqliteDataDir, [&](const std::string& relative, const std::string& source) {
            // putFileContent() would refuse such a path too, but this error names the source file.
            if (!FileStore::isRelativePath(relative)) throw StorageError("a file of an unexpected name: " + source);
            files.putFileContent(relative, source);
        });
    } else {
        report.files = copyFiles(sqliteDataDir, [&](const std::string& relative, const std::string& source) {
            std::string target = filesDir + "/" + relative;
            // The relative path may hold subfolders, which must exist before the file is written.
            FileStore::makeDirectory(std::filesystem::path(target).parent_path().string());
            std::ifstream in(source, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (!in && !in.eof()) throw StorageError("cannot read " + source);
            FileStore::writeAtomic(target, bytes.view());
        });
    }
    tx.commit();
    ServerLog::info("copied " + std::to_string(report.rows) + " rows and " + std::to_string(report.files) +
                    " files from " + sqliteDataDir);
    return report;
}

} // namespace server
