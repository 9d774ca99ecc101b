/*
 * Registers a log sink for the object's lifetime and copies each line it receives into a vector
 * under a mutex, so lines can be counted or copied out while other threads log.
 */
#pragma once

#include "engine/base/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Keeps every log line written while it exists (tests, the automation driver). Thread-safe.
class LogRecorder {
public:
    LogRecorder() {
        m_sink = Log::addSink([this](LogLevel, const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogRecorder() { Log::removeSink(m_sink); }
    // The registered sink holds this object's address, and a copy would remove the same sink id a
    // second time.
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Number of lines containing `text`.
    int count(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        // A line adds one however often it holds the text.
        for (const auto& line : m_lines) n += line.find(text) != std::string::npos;
        return n;
    }
    bool contains(const std::string& text) const { return count(text) > 0; }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    int m_sink = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace engine
