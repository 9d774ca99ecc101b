#include "Service.h"

#include "AccountHandlers.h"
#include "BookHandlers.h"
#include "BookRenderer.h"
#include "Crypto.h"
#include "DatabaseError.h"
#include "DatabaseFileStore.h"
#include "DemoContent.h"
#include "EventHandlers.h"
#include "GalleryHandlers.h"
#include "ImageHandlers.h"
#include "InviteHandlers.h"
#include "PageHandlers.h"
#include "PrintPartner.h"
#include "Replies.h"
#include "Schema.h"
#include "SharedThrottle.h"
#include "ServerLog.h"
#include "Validate.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

namespace server {

namespace {
constexpr std::int64_t kSessionLifetime = 30LL * 24 * 3600;
constexpr int kBusyRetries = 5;
constexpr long long kStartupLock = 0x5a45445a0002LL;
}

namespace {

std::string databaseOf(const Service::Options& options) {
    return options.database.empty() ? options.dataDir + "/service.db" : options.database;
}

std::unique_ptr<FileStore> fileStoreOf(const Service::Options& options, bool shared, DatabasePool& pool) {
    if (options.filesDir == Service::databaseFiles) {
        if (!shared) throw StorageError("files in the database need a PostgreSQL database");
        return std::make_unique<DatabaseFileStore>(pool, options.dataDir);
    }
    return std::make_unique<FolderFileStore>(options.filesDir.empty() ? options.dataDir : options.filesDir, options.dataDir,
                                             !shared || options.filesDir.empty());
}

} // namespace

Service::Service(const std::string& dataDir, const std::string& preparedCardFolder)
    : Service(Options{dataDir, {}, {}, preparedCardFolder}) {}

Service::Service(Options options)
    : m_options(std::move(options)), m_shared(isPostgresLocation(databaseOf(m_options))),
      m_pool([location = databaseOf(m_options)] { return openDatabase(location); }),
      m_files(fileStoreOf(m_options, m_shared, m_pool)) {
    {
        auto db = m_pool.borrow();
        // Processes starting side by side on one PostgreSQL take turns here, so that the
        // schema is migrated and the demonstration content made once.
        if (m_shared) db->exec("SELECT pg_advisory_lock(" + std::to_string(kStartupLock) + ")");
        Schema::migrate(*db);
        DemoContent::seed(*db, *m_files, m_options.preparedCardFolder);
        std::set<std::string> referenced;
        for (const char* sql : {"SELECT file FROM event_images", "SELECT file FROM memos"}) {
            Statement st = db->prepare(sql);
            while (st.step()) referenced.insert(st.text(0));
        }
        // Beside other processes a file without its row may be an upload about to commit:
        // only old ones are left over from a crash.
        m_files->removeOrphans(referenced, m_shared ? std::chrono::hours(1) : std::chrono::seconds(0));
        db->prepare("DELETE FROM sessions WHERE created < ?").bind(1, now() - kSessionLifetime).run();
        if (m_shared) {
            forgetSharedGuards(*db, std::chrono::hours(24 * 31));
            db->exec("SELECT pg_advisory_unlock(" + std::to_string(kStartupLock) + ")");
        }
    }
    if (m_shared) {
        // Limits that must hold across processes live in the database.
        m_guards.accountClientLogins = std::make_unique<SharedBackOff>(m_pool, "login-account-client", 5, std::chrono::seconds(300), std::chrono::seconds(900));
        m_guards.clientLogins = std::make_unique<SharedBackOff>(m_pool, "login-client", 20, std::chrono::seconds(300), std::chrono::seconds(900));
        m_guards.accountFailures = std::make_unique<SharedBackOff>(m_pool, "login-account", 5, std::chrono::seconds(300), std::chrono::seconds(900));
        m_guards.knownClients = std::make_unique<SharedRecentKeys>(m_pool, "known-client", std::chrono::hours(24 * 30));
        m_guards.accountResets = std::make_unique<SharedRateLimit>(m_pool, "reset-account", 3, std::chrono::seconds(3600));
        m_guards.clientResets = std::make_unique<SharedRateLimit>(m_pool, "reset-client", 10, std::chrono::seconds(3600));
        m_guards.clientRegistrations = std::make_unique<SharedRateLimit>(m_pool, "register-client", 20, std::chrono::seconds(3600));
    }
    // A quarter of the processors each, so that cheap requests keep the rest.
    unsigned slowThreads = std::clamp(std::thread::hardware_concurrency() / 4, 2u, 8u);
    m_hashPool = std::make_unique<WorkPool>(WorkPool::Options{
        "zz-hash", slowThreads, slowThreads, [this](const std::string& key) { return hashSpacing(key); }, 8192});
    // One client's uploads take at most two of the decoding threads.
    m_decodePool = std::make_unique<WorkPool>(WorkPool::Options{"zz-decode", slowThreads, 2, nullptr, 8192});
    m_books = std::make_unique<BookRenderer>(*this, m_shared);
    AccountHandlers::install(*this);
    EventHandlers::install(*this);
    ImageHandlers::install(*this);
    InviteHandlers::install(*this);
    PageHandlers::install(*this);
    GalleryHandlers::install(*this);
    BookHandlers::install(*this);
    PrintPartner::install(*this);
}

Service::~Service() {
    if (m_hashPool) m_hashPool->stop();
    if (m_decodePool) m_decodePool->stop();
    stopBackgroundWork();
}

std::chrono::steady_clock::duration Service::hashSpacing(const std::string& key) {
    // Only logins are paced ("login:<account>"); other hashing has keys of its own.
    static const std::string login = "login:";
    if (key.compare(0, login.size(), login) != 0) return std::chrono::steady_clock::duration::zero();
    if (m_guards.accountFailures->failures(key.substr(login.size())) < 5) return std::chrono::steady_clock::duration::zero();
    return std::chrono::seconds(1);
}

std::optional<ServiceReply> Service::screen(const ServiceRequest& header) {
    if (m_screened.count(header.path) == 0) return std::nullopt;
    if (auto refusal = checkParameters(header)) return refusal;
    try {
        auto db = m_pool.borrow();
        if (!authenticate(*db, header)) return Replies::badAuth();
    } catch (const std::exception& e) {
        // The handler meets the same fault and answers it.
        ServerLog::error("screening " + header.path + " failed: " + e.what());
    }
    return std::nullopt;
}

WorkPlacement Service::placement(const ServiceRequest& request) {
    auto it = m_placers.find(request.path);
    if (it != m_placers.end()) return it->second(*this, request);
    for (const auto& [prefix, placer] : m_prefixPlacers) {
        if (request.path.compare(0, prefix.size(), prefix) == 0) return placer(*this, request);
    }
    return WorkPlacement{};
}

void Service::startBackgroundWork() { m_books->start(); }
void Service::stopBackgroundWork() {
    if (m_books) m_books->stop();
}

std::int64_t Service::now() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Service::add(const std::string& path, Handler handler) { m_routes[path] = std::move(handler); }

void Service::addPrefix(const std::string& prefix, Handler handler) { m_prefixRoutes[prefix] = std::move(handler); }

// Looks up the exact path only, so a path served by a prefix route gets the default unless a limit
// was set for that full path.
std::size_t Service::bodyLimit(const std::string& path) const {
    auto it = m_bodyLimits.find(path);
    return it == m_bodyLimits.end() ? defaultBodyLimit : it->second;
}

std::size_t Service::parameterLimit(const std::string& name) const {
    auto it = m_parameterLimits.find(name);
    return it == m_parameterLimits.end() ? defaultParameterLimit : it->second;
}

// Checks every parameter before any handler sees it: a bounded count, each value within
// its cap, and all of it well-formed UTF-8 without U+0000 (other users' apps parse what is
// stored).
std::optional<ServiceReply> Service::checkParameters(const ServiceRequest& request) const {
    // The print partner's client reads real statuses; the app's reads the error object.
    int status = request.path.rfind("svcs/print/", 0) == 0 ? 400 : 200;
    auto refuse = [&](const std::string& message) { return Replies::fail("[ERR_PARAM]", message, 400, status); };
    if (request.params.size() > maxParameters) return refuse("too many parameters");
    for (const auto& p : request.params) {
        if (!Validate::isUtf8(p.first)) return refuse("a parameter name is not UTF-8 text");
        if (p.second.size() > parameterLimit(p.first)) return refuse("parameter too long: " + p.first);
        if (!Validate::isUtf8(p.second)) return refuse("parameter is not UTF-8 text: " + p.first);
        // No stored text holds U+0000: PostgreSQL's text cannot, and the apps reading it stop there.
        if (p.second.find('\0') != std::string::npos) return refuse("parameter holds a NUL character: " + p.first);
    }
    return std::nullopt;
}

ServiceReply Service::handle(const ServiceRequest& request) {
    const Handler* handler = nullptr;
    auto it = m_routes.find(request.path);
    if (it != m_routes.end()) {
        handler = &it->second;
    } else {
        // An exact route wins over any prefix. The map is sorted and the first match is taken, so
        // a shorter prefix comes before a longer one that extends it: with "a/" and "a/b/"
        // registered, "a/b/c" goes to "a/".
        for (const auto& entry : m_prefixRoutes) {
            if (request.path.compare(0, entry.first.size(), entry.first) == 0) {
                handler = &entry.second;
                break;
            }
        }
    }
    if (!handler) {
        return Replies::fail("[ERR_NOTFOUND]", "no such endpoint", 404, 404);
    }
    if (auto refusal = checkParameters(request)) return *refusal;
    for (int attempt = 0;; ++attempt) {
        try {
            // Declared inside the try, so db is destroyed before a catch block runs and is not
            // held during the pause. A retry runs the whole handler again, so whatever it did
            // outside the database happens again as well.
            auto db = m_pool.borrow();
            return (*handler)(*this, request, *db);
        } catch (const DatabaseError& e) {
            // Busy past the time-out, or a read that cannot become a write: nothing was
            // committed, so the request is simply run again after a pause.
            if (e.busy() && attempt < kBusyRetries) {
                // The pause doubles each time: 20, 40, 80, 160 and 320 ms, 620 ms in all, after
                // which a sixth busy failure is reported.
                std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
                continue;
            }
            ServerLog::error("storage failure on " + request.path + ": " + e.what());
            return Replies::fail("[ERR_UPFAIL]", "temporary storage failure, please retry", 503);
        } catch (const StorageError& e) {
            // Nothing was committed; the caller may send the same request again.
            ServerLog::error("storage failure on " + request.path + ": " + e.what());
            return Replies::fail("[ERR_UPFAIL]", "temporary storage failure, please retry", 503);
        } catch (const Json::Exception& e) {
            // JsonCpp throws on input it refuses to read (nesting too deep and the like).
            return Replies::fail("[ERR_PARAM]", "unreadable JSON", 400);
        } catch (const std::exception& e) {
            ServerLog::error("failure on " + request.path + ": " + e.what());
            return Replies::fail("[ERR_SERVER]", "internal error", 500, 500);
        }
    }
}

std::optional<User> Service::authenticate(Database& db, const ServiceRequest& request) {
    const std::string& auth = request.get("auth");
    if (!Validate::isHex(auth, 64)) return std::nullopt;
    // Only a digest of the auth value is stored, so the database alone opens no session.
    std::string digest = Crypto::sha256Hex(Validate::lower(auth));
    // On PostgreSQL reading the write generation costs as much as the session itself.
    // The write generation comes along for the caches the handler may look at.
    if (m_shared) {
        Statement st = db.prepare(
            "SELECT u.id, u.uname, u.email, s.created, (SELECT last_value FROM write_generation)"
            " FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?");
        st.bind(1, digest);
        if (!st.step() || st.integer(3) < now() - kSessionLifetime) return std::nullopt;
        db.rememberGeneration(static_cast<std::uint64_t>(st.integer(4)));
        return User{st.integer(0), st.text(1), st.text(2)};
    }
    std::uint64_t generation = db.writeGeneration();
    {
        std::shared_lock<std::shared_mutex> lock(m_sessionMutex);
        auto it = m_sessions.find(digest);
        if (it != m_sessions.end() && it->second.generation == generation) {
            if (it->second.created < now() - kSessionLifetime) return std::nullopt;
            return it->second.user;
        }
    }
    Statement st = db.prepare(
        "SELECT u.id, u.uname, u.email, s.created FROM sessions s JOIN users u ON u.id = s.user_id"
        " WHERE s.token_hash = ?");
    st.bind(1, digest);
    if (!st.step()) return std::nullopt;
    std::int64_t created = st.integer(3);
    if (created < now() - kSessionLifetime) return std::nullopt;
    User user{st.integer(0), st.text(1), st.text(2)};
    std::unique_lock<std::shared_mutex> lock(m_sessionMutex);
    if (m_sessions.size() >= 4096) m_sessions.clear();
    m_sessions[digest] = CachedSession{generation, created, user};
    return user;
}

std::string Service::createSession(Database& db, std::int64_t userID) {
    // The token itself goes only to the caller; it cannot be read back from the table.
    std::string token = Crypto::randomHex(32);
    db.prepare("INSERT INTO sessions (token_hash, user_id, created) VALUES (?, ?, ?)")
        .bind(1, Crypto::sha256Hex(token))
        .bind(2, userID)
        .bind(3, now())
        .run();
    return token;
}

} // namespace server
