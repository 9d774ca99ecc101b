#pragma once

#include <string>

namespace server {

// The service's own log (it does not use the engine). Lines never carry secrets:
// callers log user IDs and paths, never auth values, password hashes or tokens.
class ServerLog {
public:
    enum class Level { Info, Warning, Error };
    static void write(Level level, const std::string& line);
    static void info(const std::string& line) { write(Level::Info, line); }
    static void warn(const std::string& line) { write(Level::Warning, line); }
    static void error(const std::string& line) { write(Level::Error, line); }
    // Info lines are off by default in tests and the embedded service.
    static void setVerbose(bool verbose);
};

} // namespace server
