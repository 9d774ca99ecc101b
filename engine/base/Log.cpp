/*
 * Formats messages and passes them through one shared state to stderr and the registered sinks.
 * The mutex covers both settings and delivery, so lines from different threads do not mix. The
 * filter and the sinks run with that mutex held and must not call back into the log.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    // Ids only grow and the map is ordered by them, so sinks are called in the order they were
    // added.
    std::map<int, Log::Sink> sinks;
    Log::Filter filter;
    int nextId = 1;
    LogLevel minimum = LogLevel::Debug;
    bool echo = true;
};
LogState& state() {
    static LogState* s = new LogState; // never destroyed: logging may happen during exit
    return *s;
}
const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
    }
    return "?";
}
} // namespace

void Log::write(LogLevel level, std::string line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (level < s.minimum) return;
    // The filter runs before both outputs, so stderr and the sinks get the same changed line.
    if (s.filter) line = s.filter(std::move(line));
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

void Log::printf(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring the length uses up an argument list, so it works on a copy and the original serves
    // the real formatting.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // The extra byte takes the terminator: "abc" needs 4, and the string is then cut back to
        // 3.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    va_end(args);
    write(level, std::move(line));
}

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::setFilter(Filter filter) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.filter = std::move(filter);
}

void Log::setMinimumLevel(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.minimum = level;
}

void Log::setEchoToStderr(bool echo) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

} // namespace engine
