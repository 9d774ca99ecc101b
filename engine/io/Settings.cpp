/*
 * Keeps settings in memory as text tagged with a type, and exchanges them with one JSON file.
 * Reads go through find() and the typed setters through set(); both call ensureOpen(), so the
 * first use of a store that was never opened loads the default file. load() replaces the whole
 * map, while flush() turns the whole map back into JSON and has it written in one step. Getters
 * convert from the text on each call, so a value stored as one type can be read as another. No
 * lock guards the map, so one store must not be used by two threads at once.
 */
#include "engine/io/Settings.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <json/json.h>
#include <sstream>

namespace engine {

namespace {

// The file holds credentials: readable by the user only.
constexpr int kSettingsFileMode = 0600;

// The digit count decides whether a value survives the trip through text: 9 significant digits
// bring back the same float, 17 the same double. For example 0.1f becomes "0.100000001", which
// parses and narrows to 0.1f again.
std::string formatFloat(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

// Whole-string parses; anything left over means the text is not a number.
bool parseLong(const std::string& text, long long& out) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno but never clears it, so an older error would make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // "12" passes, while "12.5" stops at the point and is refused. The out value has been written
    // even when this returns false.
    return errno == 0 && end && *end == '\0';
}

// Besides plain decimals, strtod takes exponents such as "1e3" and the words "inf" and "nan", so a
// caller that needs a finite number must check for that itself.
bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

} // namespace

Settings& Settings::getInstance() {
    static Settings instance;
    return instance;
}

std::unique_ptr<Settings> Settings::createForFile(const std::string& filePath) {
    // The constructor is private, which puts it out of reach of std::make_unique.
    std::unique_ptr<Settings> settings(new Settings());
    settings->open(filePath);
    return settings;
}

void Settings::open(const std::string& filePath) {
    // The path is never empty after this line. ensureOpen() relies on that to tell an opened store
    // from a new one.
    m_filePath = filePath.empty() ? FileUtils::getInstance().getWritablePath() + "settings.json" : filePath;
    load();
}

void Settings::reload() {
    ensureOpen();
    load();
}

void Settings::ensureOpen() const {
    if (!m_filePath.empty()) return;
    // Getters open lazily too; no Settings object is ever const itself, so this is safe.
    const_cast<Settings*>(this)->open("");
}

void Settings::load() {
    // Cleared before anything can fail, so each early return below leaves an empty store and never
    // a mix of old and new values.
    m_values.clear();
    m_dirty = false;
    auto& files = FileUtils::getInstance();
    if (!files.isFileExist(m_filePath)) return;
    auto text = files.getStringFromFile(m_filePath);
    if (!text) {
        Log::printf(LogLevel::Error, "Error: @Settings::open() - cannot read %s; starting empty", m_filePath.c_str());
        return;
    }
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(*text);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
        // Valid JSON whose top level is an array or a number parses without an error text, so the
        // log needs a reason of its own.
        if (errors.empty()) errors = "not a JSON object";
        while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
        Log::printf(LogLevel::Error, "Error: @Settings::open() - corrupt settings file %s (%s); starting empty",
                    m_filePath.c_str(), errors.c_str());
        return;
    }
    for (const auto& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        // The JSON type is kept beside the text so that flush() can write the same kind of value
        // back: the number 5 and the string "5" share a text but not a type.
        switch (value.type()) {
        case Json::booleanValue: m_values[key] = {Type::Bool, value.asBool() ? "true" : "false"}; break;
        case Json::intValue: m_values[key] = {Type::Integer, std::to_string(value.asInt64())}; break;
        case Json::uintValue: m_values[key] = {Type::Integer, std::to_string(value.asUInt64())}; break;
        case Json::realValue: m_values[key] = {Type::Float, formatFloat(value.asDouble(), 17)}; break;
        case Json::stringValue: m_values[key] = {Type::String, value.asString()}; break;
        default:
            Log::printf(LogLevel::Warning, "Warning: @Settings::open() - ignoring key %s of unsupported type", key.c_str());
        }
    }
}

// The pointer leads into the map: it holds until that key is erased or load() clears the map.
const Settings::Entry* Settings::find(const std::string& key) const {
    ensureOpen();
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

void Settings::set(const std::string& key, Type type, std::string text) {
    ensureOpen();
    auto it = m_values.find(key);
    // Storing an equal value again changes nothing, but the type must match too, since "5" as
    // String and as Integer are written differently.
    if (it != m_values.end() && it->second.type == type && it->second.text == text) return;
    m_values[key] = {type, std::move(text)};
    m_dirty = true;
}

std::string Settings::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const Entry* entry = find(key);
    return entry ? entry->text : defaultValue;
}

// Text that is not a whole number gets a second try as a real and is cut toward zero: "2.9" gives
// 2, "-2.9" gives -2 and "1e3" gives 1000. A value outside the int range, such as 3000000000,
// yields the default rather than the nearest limit.
int Settings::getIntegerForKey(const std::string& key, int defaultValue) const {
    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    if (entry->type == Type::Bool) return entry->text == "true" ? 1 : 0;
    long long whole = 0;
    if (parseLong(entry->text, whole)) return whole < INT_MIN || whole > INT_MAX ? defaultValue : static_cast<int>(whole);
    double real = 0;
    if (parseDouble(entry->text, real) && std::isfinite(real) && real >= INT_MIN && real <= INT_MAX)
        return static_cast<int>(real);
    return defaultValue;
}

float Settings::getFloatForKey(const std::string& key, float defaultValue) const {
    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    if (entry->type == Type::Bool) return entry->text == "true" ? 1.0f : 0.0f;
    double real = 0;
    return parseDouble(entry->text, real) ? static_cast<float>(real) : defaultValue;
}

// The words are compared whatever the stored type, so the string "true" counts as well. Other text
// must be a number, where nonzero means true; "yes" or "TRUE" yields the default.
bool Settings::getBoolForKey(const std::string& key, bool defaultValue) const {
    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    if (entry->text == "true") return true;
    if (entry->text == "false") return false;
    double real = 0;
    return parseDouble(entry->text, real) ? real != 0.0 : defaultValue;
}

bool Settings::hasKey(const std::string& key) const { return find(key) != nullptr; }

void Settings::setStringForKey(const std::string& key, const std::string& value) { set(key, Type::String, value); }

void Settings::setIntegerForKey(const std::string& key, int value) { set(key, Type::Integer, std::to_string(value)); }

void Settings::setFloatForKey(const std::string& key, float value) {
    // JSON has no notation for infinity or NaN. The call is dropped and an earlier value under the
    // key stays.
    if (!std::isfinite(value)) {
        Log::printf(LogLevel::Error, "Error: @Settings::setFloatForKey() - %s is not a finite number", key.c_str());
        return;
    }
    set(key, Type::Float, formatFloat(value, 9));
}

void Settings::setBoolForKey(const std::string& key, bool value) { set(key, Type::Bool, value ? "true" : "false"); }

void Settings::deleteValueForKey(const std::string& key) {
    ensureOpen();
    if (m_values.erase(key) != 0) m_dirty = true;
}

bool Settings::flush() {
    ensureOpen();
    // Created as an object explicitly: a default Json::Value is null, and an empty store would
    // then be saved as a file that load() rejects.
    Json::Value root(Json::objectValue);
    for (const auto& [key, entry] : m_values) {
        switch (entry.type) {
        case Type::String: root[key] = entry.text; break;
        case Type::Bool: root[key] = entry.text == "true"; break;
        case Type::Integer: root[key] = static_cast<Json::Int64>(std::strtoll(entry.text.c_str(), nullptr, 10)); break;
        case Type::Float: root[key] = std::strtod(entry.text.c_str(), nullptr); break;
        }
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    std::string text = Json::writeString(writer, root) + "\n";
    auto status = FileUtils::getInstance().writeFileAtomically(text.data(), text.size(), m_filePath, kSettingsFileMode);
    // After a failed write the values are still in memory and still marked as changed, so flush()
    // can be called again.
    if (!status) {
        Log::printf(LogLevel::Error, "Error: @Settings::flush() - cannot save %s", m_filePath.c_str());
        return false;
    }
    m_dirty = false;
    return true;
}

} // namespace engine
