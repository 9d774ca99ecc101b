/*
 * Appends JSON text to one string as the calls arrive. Keys, values and opening brackets first go
 * through separate, which places the comma. Opening a container pushes an entry on m_first and
 * closing it pops that entry, so begin and end calls must pair up. Inside an object the caller has
 * to call key before each value.
 */
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace server {

// A value right after its key takes no comma; otherwise each element but the first in its
// container does. Writing 1 and 2 into an array finds the flag true, then false, and gives [1,2].
void JsonWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_out.push_back(',');
        m_first.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    m_out.push_back('{');
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    m_out.push_back('}');
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    m_out.push_back('[');
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    m_out.push_back(']');
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendEscaped(m_out, name);
    m_out.push_back(':');
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    appendEscaped(m_out, text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    separate();
    m_out += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    separate();
    // JSON has no form for NaN or infinity, so both become 0.
    if (!std::isfinite(number)) {
        m_out += "0";
        return *this;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", number);
    m_out += buffer;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    m_out += flag ? "true" : "false";
    return *this;
}

void JsonWriter::appendEscaped(std::string& out, std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0; // start of the pending run of characters that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact; the unsigned cast
        // stops them from comparing as negative.
        if (u >= 0x20 && u != '"' && u != '\\' && u != '<') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (u) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '<': out.append("\\u003c", 6); break; // keeps replies inert if shown as HTML
        default: {
            char escaped[6] = {'\\', 'u', '0', '0', digits[u >> 4], digits[u & 15]};
            out.append(escaped, 6);
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

} // namespace server
