/*
 * Converts numbers, colours and clock readings to and from plain values and text, and compares,
 * searches, edits and splits byte strings. Case-insensitive work rests on the two ASCII mappers
 * below, so bytes above 127 match only themselves. The pointer overloads of the comparison turn
 * null into empty text and pass on to the string version, which holds the logic. Apart from a
 * clock offset fixed on the first time query, nothing is kept between calls, so their order is
 * free.
 */
#include "utils/Utils.h"

#include "engine/base/Clock.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// ASCII-only case mapping: the C functions in the "C" locale, independent of setlocale().
char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Building a std::string from a null pointer is undefined, so the pointer overloads of isEqual
// pass through here first.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

std::int32_t Utils::getTimeMillis() {
    // Wall-clock milliseconds at the moment the engine clock read zero; from then on the
    // engine clock advances it, so virtual time fast-forwards this value as well.
    static const std::int64_t epochAtClockZero = [] {
        auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
        // Computed once, on the first call, so later changes to the system time do not shift the
        // result. With a wall time of 1000500 and an engine clock of 500 the offset is 1000000;
        // when the engine clock reads 800 the sum is 1000800.
        return static_cast<std::int64_t>(wall) - static_cast<std::int64_t>(engine::Clock::nowMillis());
    }();
    auto millis = static_cast<std::uint64_t>(epochAtClockZero) + engine::Clock::nowMillis();
    // Keeps the low 32 bits and reads them as signed: 3000000000 comes out as -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(millis));
}

std::string Utils::stringFromInt(int value, int width) {
    if (width <= 0) return std::to_string(value);
    // The first pass only measures, so no width can overrun a fixed buffer. The sign counts
    // towards the width: 7 at width 3 gives "007", -7 gives "-07".
    int needed = std::snprintf(nullptr, 0, "%0*d", width, value);
    if (needed <= 0) return std::to_string(value);
    std::string text(static_cast<size_t>(needed), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with the same zero.
    std::snprintf(text.data(), text.size() + 1, "%0*d", width, value);
    return text;
}

std::string Utils::stringFromFloat(double value, int decimals) {
    // printf treats a negative precision as if none were given and would print six decimals.
    if (decimals < 0) decimals = 0;
    int needed = std::snprintf(nullptr, 0, "%0.*f", decimals, value);
    if (needed <= 0) return "";
    std::string text(static_cast<size_t>(needed), '\0');
    std::snprintf(text.data(), text.size() + 1, "%0.*f", decimals, value);
    return text;
}

int Utils::intFromString(const std::string& text) {
    // atoi without its undefined overflow: out-of-range values are clamped.
    long value = std::strtol(text.c_str(), nullptr, 10);
    // These tests matter where long is wider than int; where both have the same size, strtol has
    // already clamped the value. Text without a leading number gives 0, and "12abc" gives 12.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string Utils::intToHexString(int value) {
    char buffer[16];
    // Two digits are the minimum, not a limit: 10 gives "0a", 300 gives "12c", and a negative
    // value prints its full unsigned pattern.
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(value));
    return buffer;
}

std::string Utils::getHexColor3Code(engine::Color3B rgb) {
    // Relies on the two-digit padding to keep each channel in its place: 255, 128, 0 becomes
    // "#ff8000".
    return "#" + intToHexString(rgb.r) + intToHexString(rgb.g) + intToHexString(rgb.b);
}

std::string Utils::toUpper(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = upperByte(c);
    return result;
}

std::string Utils::toLower(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = lowerByte(c);
    return result;
}

bool Utils::isEqual(const std::string& a, const std::string& b, bool caseSensitive) {
    // ASCII case mapping never changes the length, so differing sizes settle both modes.
    if (a.size() != b.size()) return false;
    if (caseSensitive) return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerByte(a[i]) != lowerByte(b[i])) return false;
    }
    return true;
}

bool Utils::isEqual(const char* a, const std::string& b, bool caseSensitive) {
    return isEqual(std::string(orEmpty(a)), b, caseSensitive);
}

bool Utils::isEqual(const std::string& a, const char* b, bool caseSensitive) {
    return isEqual(a, std::string(orEmpty(b)), caseSensitive);
}

bool Utils::isEqual(const char* a, const char* b, bool caseSensitive) {
    return isEqual(std::string(orEmpty(a)), std::string(orEmpty(b)), caseSensitive);
}

bool Utils::isEmpty(const std::string& text) { return text.empty(); }

bool Utils::isEmpty(const char* text) { return text == nullptr || *text == '\0'; }

bool Utils::containsString(const std::string& text, const std::string& part) {
    return toLower(text).find(toLower(part)) != std::string::npos;
}

void Utils::stripCharFromString(char c, std::string& text) { std::erase(text, c); }

std::string Utils::stripString(const std::string& text, bool leading, bool inner, bool trailing) {
    auto withoutSpaces = [](const std::string& piece, bool strip) {
        if (!strip) return piece;
        std::string result(piece);
        std::erase(result, ' ');
        return result;
    };
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return withoutSpaces(text, inner); // only spaces: all middle
    size_t last = text.find_last_not_of(' ');
    // The trailing piece exists only when spaces follow the last non-space byte, and
    // starts at that byte.
    size_t trailingStart = (last + 1 < text.size()) ? last : text.size();
    // With "  a b  " the pieces are "  ", "a " and "b  ". Stripping only the inner one gives "  ab
    // ", since the last letter travels with the trailing piece.
    return withoutSpaces(text.substr(0, first), leading) +
           withoutSpaces(text.substr(first, trailingStart - first), inner) +
           withoutSpaces(text.substr(trailingStart), trailing);
}

std::string Utils::findAndReplace(const std::string& text, const std::string& from, const std::string& to) {
    // An empty search text would match at every position without moving forward, and the loop
    // would never end.
    if (text.empty() || from.empty()) return text;
    std::string result;
    size_t position = 0;
    while (true) {
        size_t found = text.find(from, position);
        if (found == std::string::npos) break;
        result.append(text, position, found - position);
        result += to;
        // Continues behind the match in the source, so inserted text is never searched again.
        // Replacing "aa" with "b" in "aaa" gives "ba".
        position = found + from.size();
    }
    result.append(text, position, std::string::npos);
    return result;
}

std::vector<std::string> Utils::tokenizeString(const std::string& text, const std::string& delimiters) {
    // Same pieces as strtok, without its hidden state.
    std::vector<std::string> pieces;
    // Skipping delimiters before each piece is what drops the empty ones: ",a,,b" split at ","
    // gives "a" and "b". With no delimiters, non-empty text comes back as one piece.
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}
