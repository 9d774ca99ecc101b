#pragma once

#include <map>
#include <memory>
#include <string>

namespace engine {

// Key/value settings persisted to one file (mode 0600). Changes stay in memory
// until flush(), which writes the whole file atomically.
class Settings {
public:
    static Settings& getInstance();
    // A store of its own on this file, apart from the shared instance (tests reading
    // back what another store flushed, tools inspecting a data folder).
    static std::unique_ptr<Settings> createForFile(const std::string& filePath);

    // Loads from this file (missing file = empty store). Default (never opened, or an empty
    // name): "settings.json" in the writable folder.
    void open(const std::string& filePath);
    // Drops unflushed changes and reads the file again.
    void reload();
    const std::string& filePath() const { return m_filePath; }

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    bool hasKey(const std::string& key) const;

    void setStringForKey(const std::string& key, const std::string& value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setBoolForKey(const std::string& key, bool value);
    void deleteValueForKey(const std::string& key);

    bool flush();

private:
    Settings() = default;
    enum class Type { String, Integer, Float, Bool };
    struct Entry {
        Type type = Type::String;
        std::string text; // the value as text; its type decides how the file stores it
    };
    void ensureOpen() const;
    void load();
    const Entry* find(const std::string& key) const;
    void set(const std::string& key, Type type, std::string text);

    std::string m_filePath;
    std::map<std::string, Entry> m_values;
    bool m_dirty = false;
};

} // namespace engine
