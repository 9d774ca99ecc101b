#pragma once

#include "Database.h"
#include "FileStore.h"
#include "ReplyCache.h"
#include "ServiceRequest.h"
#include "Throttle.h"
#include "WorkPool.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace server {

class BookRenderer;

struct User {
    std::int64_t id = 0;
    std::string uname;
    std::string email;
};

// The service without its transport: routes, storage, sessions. ServiceHost feeds it
// requests from its HTTP transport; tests could feed it directly.
class Service {
public:
    struct Urls {
        std::string base;           // ".../mem/svcs/"
        std::string invitationHost; // ".../mem/"
        std::string pictureHost;    // ".../mem/pics/"
    };
    using Handler = std::function<ServiceReply(Service&, const ServiceRequest&, Database&)>;

    struct Options {
        // This process's own folder: the SQLite database (when no other is given), the
        // spooled request bodies, and the stored files unless filesDir says otherwise.
        std::string dataDir;
        // "" for dataDir/service.db, or a "postgresql://" address that several processes share.
        std::string database;
        // Where pictures, book pages, thumbnails and mails live ("" for dataDir). With
        // PostgreSQL every process on the database is given the same folder, or
        // databaseFiles for the database itself.
        std::string filesDir;
        // The demonstration cards made at build time ("" or missing: drawn).
        std::string preparedCardFolder;
    };
    static constexpr const char* databaseFiles = "database";
    explicit Service(Options options);
    // preparedCardFolder: the demonstration cards made at build time ("" or missing: drawn).
    explicit Service(const std::string& dataDir, const std::string& preparedCardFolder = {});
    ~Service();

    void setUrls(Urls urls) { m_urls = std::move(urls); }
    const Urls& urls() const { return m_urls; }

    // path is below "/mem/", e.g. "svcs/acct/userLogin.php" or "invitePage.php".
    ServiceReply handle(const ServiceRequest& request);

    void add(const std::string& path, Handler handler);
    // Handles every path that begins with prefix.
    void addPrefix(const std::string& prefix, Handler handler);

    // The largest request body a path takes (defaultBodyLimit unless raised for it); the
    // transport answers 413 to more without reading it.
    static constexpr std::size_t defaultBodyLimit = 1024 * 1024;
    std::size_t bodyLimit(const std::string& path) const;
    void setBodyLimit(const std::string& path, std::size_t bytes) { m_bodyLimits[path] = bytes; }
    // The longest value a parameter of this name may have, on any path.
    static constexpr std::size_t defaultParameterLimit = 64 * 1024;
    static constexpr std::size_t maxParameters = 2000;
    std::size_t parameterLimit(const std::string& name) const;
    void setParameterLimit(const std::string& name, std::size_t bytes) { m_parameterLimits[name] = bytes; }

    // Routes whose auth value is in the query (uploads): the transport asks screen() once
    // the header is in and answers a refusal without reading the body.
    void setScreenedBeforeBody(const std::string& path) { m_screened.insert(path); }
    std::optional<ServiceReply> screen(const ServiceRequest& header);

    // Where the transport runs a request: password hashing and picture decoding on their
    // own pools, anything else on the transport thread that read it.
    using Placer = std::function<WorkPlacement(Service&, const ServiceRequest&)>;
    void setPlacement(const std::string& path, Placer placer) { m_placers[path] = std::move(placer); }
    // For every path that begins with prefix and has no placement of its own.
    void setPrefixPlacement(const std::string& prefix, Placer placer) { m_prefixPlacers[prefix] = std::move(placer); }
    WorkPlacement placement(const ServiceRequest& request);
    WorkPool& hashPool() { return *m_hashPool; }
    WorkPool& decodePool() { return *m_decodePool; }
    // How long after one password check of an account the next may start: nothing while
    // the account has few recent failures, then one a second from every client together.
    std::chrono::steady_clock::duration hashSpacing(const std::string& account);

    DatabasePool& pool() { return m_pool; }
    // Whether the database is shared with other service processes (PostgreSQL).
    bool sharedDatabase() const { return m_shared; }
    FileStore& files() { return *m_files; }
    BookRenderer& books() { return *m_books; }
    ReplyCache& eventLists() { return m_eventLists; }

    // The user whose auth value the request carries ("auth"), or none.
    std::optional<User> authenticate(Database& db, const ServiceRequest& request);
    std::string createSession(Database& db, std::int64_t userID);

    // Limits against guessing passwords, mass resets and mass registration. A failed
    // login holds back that client (for every account) and that client with that account;
    // a client that has not failed is never held back. Every client's failures against an
    // account slow down its password checks instead (see hashSpacing).
    // Kept in this process on SQLite and in the database on PostgreSQL (see Service.cpp).
    struct Guards {
        std::unique_ptr<BackOff> accountClientLogins = std::make_unique<MemoryBackOff>(5, std::chrono::seconds(300), std::chrono::seconds(900));
        std::unique_ptr<BackOff> clientLogins = std::make_unique<MemoryBackOff>(20, std::chrono::seconds(300), std::chrono::seconds(900));
        std::unique_ptr<BackOff> accountFailures = std::make_unique<MemoryBackOff>(5, std::chrono::seconds(300), std::chrono::seconds(900));
        // Account and client pairs that logged in: their checks go ahead of the others.
        std::unique_ptr<RecentKeys> knownClients = std::make_unique<MemoryRecentKeys>(std::chrono::hours(24 * 30));
        std::unique_ptr<RateLimit> accountResets = std::make_unique<MemoryRateLimit>(3, std::chrono::seconds(3600));
        std::unique_ptr<RateLimit> clientResets = std::make_unique<MemoryRateLimit>(10, std::chrono::seconds(3600));
        std::unique_ptr<RateLimit> clientRegistrations = std::make_unique<MemoryRateLimit>(20, std::chrono::seconds(3600));
    };
    Guards& guards() { return m_guards; }

    void startBackgroundWork();
    void stopBackgroundWork();

    static std::int64_t now();

private:
    std::optional<ServiceReply> checkParameters(const ServiceRequest& request) const;

    Urls m_urls;
    Options m_options;
    bool m_shared;
    DatabasePool m_pool;
    std::unique_ptr<FileStore> m_files;
    std::map<std::string, Handler> m_routes;
    std::map<std::string, Handler> m_prefixRoutes;
    std::map<std::string, std::size_t> m_bodyLimits;
    std::map<std::string, std::size_t> m_parameterLimits;
    std::unique_ptr<BookRenderer> m_books;
    ReplyCache m_eventLists;
    Guards m_guards;
    // Sessions looked up since the last committed write, by auth digest.
    struct CachedSession {
        std::uint64_t generation;
        std::int64_t created;
        User user;
    };
    std::shared_mutex m_sessionMutex;
    std::unordered_map<std::string, CachedSession> m_sessions;
    std::set<std::string> m_screened;
    std::map<std::string, Placer> m_placers;
    std::map<std::string, Placer> m_prefixPlacers;
    // Last: their threads use everything above and stop first.
    std::unique_ptr<WorkPool> m_hashPool;
    std::unique_ptr<WorkPool> m_decodePool;
};

} // namespace server
