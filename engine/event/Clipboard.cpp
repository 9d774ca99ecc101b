/*
 * Sends clipboard text through the installed functions, or through a string kept in the process
 * where there are none.
 */
#include "engine/event/Clipboard.h"

namespace engine {

namespace {
struct Backend {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    std::string local;
};
Backend& backend() {
    static Backend b;
    return b;
}
} // namespace

std::string Clipboard::getText() {
    auto& b = backend();
    return b.get ? b.get() : b.local;
}

void Clipboard::setText(const std::string& utf8) {
    auto& b = backend();
    if (b.set) b.set(utf8);
    else b.local = utf8;
}

// Text held in the process is not touched, so it can be read again once the getter is null.
void Clipboard::setBackend(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    auto& b = backend();
    b.get = std::move(get);
    b.set = std::move(set);
}

} // namespace engine
