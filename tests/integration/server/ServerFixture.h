#pragma once

#include "server/ServiceHost.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The backend the tests' services run on. Without ZEDEZADA_TEST_POSTGRES: SQLite in each
// data folder. With it (the state folder of postgres-cluster.sh, which ctest starts for the
// "Pg." tests): a new PostgreSQL database on that cluster for each service.
struct TestDatabase {
    static bool postgres();
    // "" on SQLite; on PostgreSQL the address of a new empty database.
    static std::string create();
    static void drop(const std::string& location);
    // An address on the cluster's administration database (PostgreSQL only).
    static std::string adminLocation();
    // Whether the services keep their files in the database (ZEDEZADA_TEST_FILES=database,
    // the "PgDb." tests) rather than in their folders.
    static bool filesInDatabase();
    // The stored files below a folder ("outbox/"), by relative path, in whichever store the
    // service at dataDir (and database) keeps them.
    static std::map<std::string, std::string> filesUnder(const std::string& dataDir, const std::string& database,
                                                         const std::string& folder);
    // The files a database store keeps below a folder, by relative path.
    static std::map<std::string, std::string> databaseFilesUnder(const std::string& database, const std::string& folder);
    // In the database store: each content is counted once for every path naming it and its
    // pieces add up to its size. Gives what is wrong, "" when nothing is.
    static std::string fileStoreFaults(const std::string& database);
};

// A fresh service on 127.0.0.1 with its own data folder (and database), and a keep-alive
// client to it.
class ServerFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // Gives a service this fixture made the fixture's database (a new host needs it).
    void configure(server::ServiceHost& service) const;

    struct Reply {
        int status = 0;
        std::string body;
        Json::Value json; // null unless the body is a JSON object
        std::string stat() const { return json.get("stat", "").asString(); }
        std::string errtag() const { return json["error"].get("errtag", "").asString(); }
    };
    // POSTs a form body to a path below the base address, as the app does (common
    // parameters appended to the body).
    Reply post(const std::string& path, const std::string& body);
    // GETs a path below the base address with its query.
    Reply get(const std::string& pathAndQuery);
    // GETs any path of the server (e.g. "/mem/pics/...").
    Reply getRaw(const std::string& path);
    // Uploads raw bytes as the app does (query built by the caller, body octet-stream).
    Reply upload(const std::string& query, const std::string& bytes);

    // Registers a user (password "pw-" + name) and returns its auth value.
    std::string registerUser(const std::string& name);
    std::string createEvent(const std::string& auth, const std::string& name = "Garden Party");
    std::string eventMask(const std::string& auth, const std::string& evtID);

    static std::string hashOf(const std::string& password);
    static std::string encode(const std::string& text);
    static std::string jpeg(int width, int height, int seed);
    static Json::Value parse(const std::string& body);

    std::string dataDir;
    std::string database; // "" on SQLite
    std::string base;     // "http://127.0.0.1:N/mem/svcs/"
    std::string basePath; // "/mem/svcs/"
    std::unique_ptr<server::ServiceHost> host;
    std::unique_ptr<httplib::Client> client;
};

std::string makeTempDir();
