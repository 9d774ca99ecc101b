/*
 * Collects log lines while a capture object lives: its constructor adds a sink, its destructor
 * removes it, and a search looks for a substring.
 */
#include "WidgetTestFixture.h"

#include <algorithm>

WidgetTest::LogCapture::LogCapture() {
    sinkId = engine::Log::addSink([this](engine::LogLevel, const std::string& line) { lines.push_back(line); });
}

WidgetTest::LogCapture::~LogCapture() { engine::Log::removeSink(sinkId); }

bool WidgetTest::LogCapture::contains(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
