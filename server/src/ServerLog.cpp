/*
 * Writes each line to stderr with a UTC time and its level, dropping info lines unless verbose is
 * set.
 */
#include "ServerLog.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace server {

namespace {
std::atomic<bool> g_verbose{false};
std::mutex g_mutex;
}

void ServerLog::setVerbose(bool verbose) { g_verbose = verbose; }

void ServerLog::write(Level level, const std::string& line) {
    if (level == Level::Info && !g_verbose) {
        return;
    }
    const char* tag = level == Level::Info ? "info" : level == Level::Warning ? "warn" : "error";
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // Taken only after the stamp is built from local data, so threads wait for the write alone.
    std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(stderr, "%s zedezada-server %s: %s\n", stamp, tag, line.c_str());
}

} // namespace server
