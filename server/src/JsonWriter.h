#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Builds one JSON text by appending; commas are placed automatically. Faster than a
// document tree for the big list replies.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    // Shorthand for key + value.
    template <typename T>
    JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    void reserve(std::size_t bytes) { m_out.reserve(bytes); }
    const std::string& str() const { return m_out; }
    std::string take() { return std::move(m_out); }

    static void appendEscaped(std::string& out, std::string_view text);

private:
    void separate();
    std::string m_out;
    std::vector<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};

} // namespace server
