#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The one engine log. Lines go to stderr and to every registered sink; a filter
// (e.g. the app's secret redaction) may rewrite each line before anyone sees it.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    using Filter = std::function<std::string(std::string)>;

    static void write(LogLevel level, std::string line);
    static void printf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
    static void setFilter(Filter filter);
    static void setMinimumLevel(LogLevel level);
    static void setEchoToStderr(bool echo);
};

} // namespace engine

#define ENGINE_LOG_DEBUG(...) ::engine::Log::printf(::engine::LogLevel::Debug, __VA_ARGS__)
#define ENGINE_LOG_INFO(...) ::engine::Log::printf(::engine::LogLevel::Info, __VA_ARGS__)
#define ENGINE_LOG_WARN(...) ::engine::Log::printf(::engine::LogLevel::Warning, __VA_ARGS__)
#define ENGINE_LOG_ERROR(...) ::engine::Log::printf(::engine::LogLevel::Error, __VA_ARGS__)
