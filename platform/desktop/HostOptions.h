#pragma once

#include <map>
#include <optional>
#include <string>

// What the desktop host was asked to do, from the command line and the --config file.
struct HostOptions {
    bool headless = false;
    int width = 720;
    int height = 1280;
    // The window's scale, desktop units per surface pixel; 0 = fit the display.
    float windowScale = 0;
    std::string dataDir;     // writable folder (default: the user's XDG data folder)
    std::string serviceURL;  // empty: start the embedded reference service
    std::string configFile;
    std::string scriptFile;
    std::string assetDir;
    // Host settings from the config file ("key = value" lines), written into the settings store.
    std::map<std::string, std::string> settings;
    bool showHelp = false;

    // Parses argv; on a bad argument returns the error text.
    static std::optional<std::string> parse(int argc, char** argv, HostOptions& out);
    // Reads "key = value" lines ('#' comments). Returns the error text on failure.
    static std::optional<std::string> readConfigFile(const std::string& path, std::map<std::string, std::string>& out);
    static std::string defaultDataDir();
    static const char* usage();
};
