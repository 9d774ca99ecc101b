/*
 * Turns the command line, and the config file it may name, into a filled HostOptions. parse walks
 * argv once and stores what it finds; the choices that depend on several options wait until the
 * loop is done. Failures travel back as text and nullopt means success, so a caller must test the
 * result before using the options, which may be partly filled after an error.
 */
#include "HostOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
// Text of blanks alone finds no first character and gives an empty string. Otherwise " a b " has b
// = 1 and e = 3, so three characters are kept, inner blank included.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
} // namespace

const char* HostOptions::usage() {
    return "usage: zedezada [options]\n"
           "  --headless           run without a window (offscreen GL)\n"
           "  --size WxH           the app's surface in pixels (default 720x1280; 1536x2048 is a\n"
           "                       tablet); the window shows it scaled to fit the display\n"
           "  --window-scale S     show the surface at S times its size instead (0.1 to 8)\n"
           "  --data-dir DIR       writable folder (default: $XDG_DATA_HOME/zedezada)\n"
           "  --service URL        service base address ending in mem/svcs/ (default: start the\n"
           "                       reference service in-process on 127.0.0.1)\n"
           "  --config FILE        host settings, one 'key = value' per line: INVITE_HOST_KEY,\n"
           "                       SUPPORT_URL_KEY, user_login, PICTURE_HOST_KEY, PRINTER_IP_KEY\n"
           "  --script FILE        run an automation script headless and exit with its result\n"
           "  --assets DIR         asset folder (default: the build's asset folder)\n"
           "  --help               this text\n";
}

// A variable that is set but empty counts as unset. With neither one usable, the folder is
// relative to the working folder.
std::string HostOptions::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zedezada";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zedezada";
    return "./zedezada-data";
}

// Entries are merged into out: a repeated key keeps its last value, and lines read before a bad
// one stay stored.
std::optional<std::string> HostOptions::readConfigFile(const std::string& path, std::map<std::string, std::string>& out) {
    std::ifstream in(path);
    if (!in) return "cannot read the config file " + path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        // The first '=' splits the line, so "a = b=c" stores "b=c" under "a". An empty value is
        // accepted, an empty key is not.
        size_t eq = text.find('=');
        if (eq == std::string::npos || trim(text.substr(0, eq)).empty())
            return path + ":" + std::to_string(number) + ": expected 'key = value'";
        out[trim(text.substr(0, eq))] = trim(text.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<std::string> HostOptions::parse(int argc, char** argv, HostOptions& out) {
    // Moves the loop's own index past the word it takes, so that word is not parsed as an option
    // next.
    auto value = [&](int& i, const char* name) -> std::optional<std::string> {
        if (i + 1 >= argc) return std::nullopt;
        (void)name;
        return std::string(argv[++i]);
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out.showHelp = true;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--size") {
            auto v = value(i, "--size");
            int w = 0, h = 0;
            // Both numbers must convert: "720" alone yields one and is refused.
            if (!v || std::sscanf(v->c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
                return std::string("--size needs WxH, e.g. 720x1280");
            out.width = w;
            out.height = h;
        } else if (arg == "--window-scale") {
            auto v = value(i, "--window-scale");
            char* end = nullptr;
            float scale = v ? std::strtof(v->c_str(), &end) : 0;
            // The order matters: end is still null when the value is missing. An empty value would
            // pass the end test, hence its own check, and the negated range also refuses NaN.
            if (!v || v->empty() || *end != '\0' || !(scale >= 0.1f && scale <= 8.0f))
                return std::string("--window-scale needs a number from 0.1 to 8, e.g. 0.5");
            out.windowScale = scale;
        } else if (arg == "--data-dir" || arg == "--service" || arg == "--config" || arg == "--script" ||
                   arg == "--assets") {
            auto v = value(i, arg.c_str());
            if (!v || v->empty()) return arg + " needs a value";
            if (arg == "--data-dir") out.dataDir = *v;
            else if (arg == "--service") out.serviceURL = *v;
            else if (arg == "--config") out.configFile = *v;
            else if (arg == "--script") out.scriptFile = *v;
            else out.assetDir = *v;
        } else {
            return "unknown argument " + arg;
        }
    }
    // Done after the loop so that the order of the options does not matter.
    if (!out.scriptFile.empty()) out.headless = true;
    if (out.dataDir.empty()) out.dataDir = defaultDataDir();
    if (!out.configFile.empty())
        if (auto error = readConfigFile(out.configFile, out.settings)) return error;
    return std::nullopt;
}
