#pragma once

#include <map>
#include <string>

namespace engine {

// Key/value settings persisted to one file (mode 0600). Changes stay in memory
// until flush(), which writes the whole file atomically.
class Settings {
public:
    static Settings& getInstance();

    // Loads from this file (missing file = empty store). Default: "settings.json" in the writable folder.
    void open(const std::string& filePath);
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
    std::string m_filePath;
    std::map<std::string, std::string> m_values;
    bool m_dirty = false;
};

} // namespace engine
