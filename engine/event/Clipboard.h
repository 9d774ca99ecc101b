#pragma once

#include <functional>
#include <string>

namespace engine {

// The system clipboard's text. A window installs the system's; without one (headless runs and
// tests) the text stays in the process, so copy and paste still work within the app.
class Clipboard {
public:
    static std::string getText();
    static void setText(const std::string& utf8);
    // Null functions restore the in-process clipboard.
    static void setBackend(std::function<std::string()> get, std::function<void(const std::string&)> set);
};

} // namespace engine
