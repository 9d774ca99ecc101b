#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Checks for every value that arrives from outside. Anything that names a file or an
// ID must pass one of these before it is used.
class Validate {
public:
    static bool isEventID(std::string_view s);   // 11 digits, first 1-4
    static bool isShortCode(std::string_view s); // 8 of A-Z/0-9, first A-D (upper case)
    static bool isEmail(std::string_view s);
    // A user name: 1 to kMaxUserNameBytes bytes of printable UTF-8 (any script, apostrophes and
    // other punctuation included), no control characters, no space or tab at either end.
    static constexpr std::size_t kMaxUserNameBytes = 64;
    static bool isUserName(std::string_view s);
    static bool isPasswordHash(std::string_view s); // 64 hex digits
    static bool isHex(std::string_view s, std::size_t length);
    // Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
    static bool isUtf8(std::string_view s);
    // Printable UTF-8 text without control characters except line breaks/tabs when allowed.
    static bool isText(std::string_view s, std::size_t maxBytes, bool multiLine);
    static std::optional<std::int64_t> toInt(std::string_view s, std::int64_t low, std::int64_t high);
    // "YYYY-MM-DD HH:MM:SS" (seconds optional) naming a real date and time.
    static bool isDateTime(std::string_view s);
    static bool isDate(std::string_view s); // "YYYY-MM-DD"
    static std::string lower(std::string_view s);
    static std::string upper(std::string_view s);
    static std::string trim(std::string_view s);
};

} // namespace server
