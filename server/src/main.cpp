// zedezada-server: the reference service on its own.
#include "server/ServiceHost.h"

#include "CopyFromSqlite.h"
#include "Database.h"
#include "ServerLog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

server::ServiceHost* g_host = nullptr;
// A type that a signal handler may write while the main loop reads it.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, since very little may be called from a signal handler; the loop at the end
// of main sees it within about 100 ms and does the real stopping.
void onSignal(int) { g_stop = 1; }

// Returns 2 so that the parser can leave with `return usage()`. Exit code 2 stands for a wrong
// command line, 1 for a copy or a start that failed.
int usage() {
    std::fprintf(stderr, "usage: zedezada-server [--host ADDRESS] [--port N] --data-dir DIR [--verbose]\n"
                         "                       [--database postgresql://...] [--files DIR|database] [--trusted-proxy ADDRESS]...\n"
                         "                       [--public-url URL]\n"
                         "                       [--max-connections-per-address N] [--demo-cards DIR]\n"
                         "       zedezada-server --copy-from-sqlite DIR --database postgresql://... [--files DIR|database]\n"
                         "  --host      address to listen on (default 127.0.0.1)\n"
                         "  --port      TCP port, 0 for any free port (default 8080)\n"
                         "  --data-dir  folder for the database and files (created when missing)\n"
                         "  --database  a PostgreSQL database instead of SQLite in the data folder; several\n"
                         "              processes may share it (each with its own --data-dir)\n"
                         "  --files     the folder for pictures, book pages, thumbnails and mails (default: the\n"
                         "              data folder); every process on one database needs the same one;\n"
                         "              \"database\" keeps them in the PostgreSQL database instead\n"
                         "  --trusted-proxy  a proxy's address whose X-Forwarded-For names the client (repeatable)\n"
                         "  --public-url  where clients reach the service (e.g. its proxy, http://host:port);\n"
                         "              the addresses in replies are made from it\n"
                         "  --copy-from-sqlite  moves an embedded service's data folder into --database and\n"
                         "              --files (default: the data folder), then exits\n"
                         "  --max-connections-per-address  open connections one client may hold (default 256)\n"
                         "  --demo-cards  the demonstration cards the build prepared (default: the build's)\n");
    return 2;
}

} // namespace

// Reads the options, checks how they combine, and then either copies a data folder and exits or
// runs the service until a signal arrives.
int main(int argc, char** argv) {
    std::string host = "127.0.0.1", dataDir, database, filesDir, copyFrom, publicURL;
    std::vector<std::string> trustedProxies;
    int port = 8080;
    // Zero means the option was not given, and the host's own limit is then left alone; the parser
    // refuses 0 as a value.
    unsigned maxPerAddress = 0;
    std::string demoCards = ZEDEZADA_DEMO_CARD_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's value and moves i past it, so the loop does not read the value as an
        // option. With `--port 9000`, i goes from 1 to 2 here and the loop goes on at 3. Null
        // means the option came last.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* v = next();
            if (!v) return usage();
            char* end = nullptr;
            long p = std::strtol(v, &end, 10);
            // Text after the digits, as in "80x", leaves end short of the terminator and is
            // refused. A number too large for long comes back as the largest long and fails the
            // range test.
            if (*end != '\0' || p < 0 || p > 65535) return usage();
            port = static_cast<int>(p);
        } else if (arg == "--data-dir") {
            const char* v = next();
            if (!v) return usage();
            dataDir = v;
        } else if (arg == "--host") {
            const char* v = next();
            if (!v) return usage();
            host = v;
        } else if (arg == "--max-connections-per-address") {
            const char* v = next();
            if (!v) return usage();
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (*end != '\0' || n < 1 || n > 1000000) return usage();
            maxPerAddress = static_cast<unsigned>(n);
        } else if (arg == "--demo-cards") {
            const char* v = next();
            if (!v) return usage();
            demoCards = v;
        } else if (arg == "--database" || arg == "--files" || arg == "--copy-from-sqlite" || arg == "--trusted-proxy" ||
                   arg == "--public-url") {
            const char* v = next();
            // An empty value is refused here because the checks below take an empty string to mean
            // that the option was not given.
            if (!v || !*v) return usage();
            if (arg == "--database") database = v;
            else if (arg == "--files") filesDir = v;
            else if (arg == "--copy-from-sqlite") copyFrom = v;
            else if (arg == "--public-url") publicURL = v;
            else trustedProxies.push_back(v);
        } else if (arg == "--verbose") {
            server::ServerLog::setVerbose(true);
        } else {
            return usage();
        }
    }
    // These checks wait until all options are read, so their order on the command line does not
    // matter.
    if (!database.empty() && !server::isPostgresLocation(database)) {
        std::fprintf(stderr, "zedezada-server: --database takes a postgresql:// address\n");
        return 2;
    }
    if (filesDir == "database" && database.empty()) {
        std::fprintf(stderr, "zedezada-server: --files database needs --database\n");
        return 2;
    }
    if (!copyFrom.empty()) {
        // The files need a destination: --files if given, otherwise the data folder.
        if (database.empty() || (filesDir.empty() && dataDir.empty())) return usage();
        try {
            auto report = server::copyFromSqlite(copyFrom, database, filesDir.empty() ? dataDir : filesDir);
            std::printf("copied %lld rows and %lld files\n", static_cast<long long>(report.rows),
                        static_cast<long long>(report.files));
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zedezada-server: copy failed: %s\n", e.what());
            return 1;
        }
    }
    // The data folder is required even when --database is given.
    if (dataDir.empty()) return usage();
    // Set before the host starts, so that a signal during the start is remembered in g_stop and
    // the loop below ends at once, with stop() still being called.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Writing to a connection the client has closed would otherwise end the whole process;
    // ignored, the write just fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    // Every open connection is a descriptor: allow as many as the system lets us.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privileges: 1024 of 4096 becomes 4096.
    // If that fails, the service runs on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    server::ServiceHost host_;
    g_host = &host_;
    if (maxPerAddress) host_.setMaxConnectionsPerAddress(maxPerAddress);
    // The settings are handed over before start(), with empty strings for options that were not
    // given.
    host_.setPreparedCardFolder(demoCards);
    host_.setDatabase(database);
    host_.setFilesFolder(filesDir);
    host_.setTrustedProxies(trustedProxies);
    host_.setPublicAddress(publicURL);
    std::string base = host_.start(host, port, dataDir);
    // An empty base address is how start() reports failure.
    if (base.empty()) return 1;
    std::printf("%s\n", base.c_str());
    // Behind a proxy the base is the proxy's: the proxy needs this process's own port.
    if (!publicURL.empty()) std::printf("listening on port %d\n", host_.port());
    // Output to a pipe or file is buffered in blocks, so without the flush a script waiting for
    // the address would see nothing while the loop runs.
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Runs on the main thread, outside the signal handler, where it may lock and wait.
    host_.stop();
    return 0;
}
