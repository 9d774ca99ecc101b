/*
 * Masks secret values in a line of text before it is logged. One search finds known names written
 * as name=value or as JSON members, another finds the last piece of pending-upload file names;
 * both only collect ranges of positions. redactSecrets then sorts the ranges and copies the line
 * once, putting the mask in place of the values. Once installed, it runs as the log's filter.
 */
#include "service/SecretRedaction.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// These must be in lower case, since they are looked up in a lowered copy of the line.
constexpr std::array<std::string_view, 6> kSecretNames = {"pwhash", "cpw", "npw", "auth", "tok", "invhash"};
constexpr std::string_view kMask = "[redacted]";

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// End of a value written as name=value: it runs to the next parameter, space or quote.
size_t queryValueEnd(const std::string& line, size_t from) {
    size_t end = from;
    while (end < line.size() && line[end] != '&' && line[end] != '"' && line[end] != '\'' &&
           !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return end;
}

// Range of the value of a JSON member whose name ends (closing quote) at `quote`, or an empty range.
std::pair<size_t, size_t> jsonValueRange(const std::string& line, size_t quote) {
    size_t i = quote + 1;
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size() || line[i] != ':') return {0, 0};
    ++i;
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size()) return {0, 0};
    if (line[i] == '"') {
        // A backslash skips two characters, so an escaped quote does not end the value. That step
        // can pass the end of a cut-off line, hence the min below.
        size_t begin = i + 1, end = begin;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        return {begin, std::min(end, line.size())};
    }
    // An unquoted value such as a number ends at a comma, a closing bracket or white space.
    size_t end = i;
    while (end < line.size() && line[end] != ',' && line[end] != '}' && line[end] != ']' &&
           !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return {i, end};
}

// A pending-upload file name ends its last "_"-piece with the auth value (up to the first "."):
// "PendingUpload_evt_000001_E1_AUTH.jpg". The range of that value in every such name of the line.
void pendingUploadAuthRanges(const std::string& line, std::vector<std::pair<size_t, size_t>>& ranges) {
    constexpr std::string_view prefix = "PendingUpload_";
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + prefix.size())) {
        size_t end = at + prefix.size();
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '"' &&
               line[end] != '\'' && line[end] != ']' && line[end] != ')' && line[end] != ',')
            ++end;
        size_t last = end;
        while (last > at && line[last - 1] == '_') --last; // trailing separators are no piece
        // For the example name above, this is the "_" before AUTH, and the value runs from there
        // to the dot.
        size_t piece = line.rfind('_', last - 1);
        // A bare prefix has no piece after it; the "_" found then lies before the prefix's own, or
        // there is none.
        if (piece == std::string::npos || piece < at + prefix.size() - 1) continue;
        size_t begin = piece + 1;
        size_t stop = line.find('.', begin);
        if (stop == std::string::npos || stop > last) stop = last;
        if (stop > begin) ranges.emplace_back(begin, stop);
    }
}

} // namespace

std::string redactSecrets(std::string line) {
    // Same length as the line, so a position found here is valid there too.
    std::string lower(line.size(), '\0');
    std::transform(line.begin(), line.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    std::vector<std::pair<size_t, size_t>> ranges;
    for (std::string_view name : kSecretNames) {
        for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            if (at > 0 && isNameChar(lower[at - 1])) continue; // "oauth" is not "auth"
            size_t after = at + name.size();
            // A name that ends the line has no value, and no later match can fit.
            if (after >= line.size()) break;
            std::pair<size_t, size_t> range{0, 0};
            // "&auth=abc&x=1" gives the range 6 to 9 and comes out as "&auth=[redacted]&x=1".
            if (line[after] == '=')
                range = {after + 1, queryValueEnd(line, after + 1)};
            else if (line[after] == '"' && at > 0 && line[at - 1] == '"')
                range = jsonValueRange(line, after);
            if (range.second > range.first) ranges.push_back(range);
        }
    }
    pendingUploadAuthRanges(line, ranges);
    if (ranges.empty()) return line;
    // The ranges were collected name by name; the single copying pass needs them in line order.
    std::sort(ranges.begin(), ranges.end());
    std::string out;
    out.reserve(line.size());
    size_t copied = 0;
    for (auto [begin, end] : ranges) {
        if (begin < copied) continue; // inside a value already masked
        out.append(line, copied, begin - copied);
        out += kMask;
        copied = end;
    }
    out.append(line, copied, std::string::npos);
    return out;
}

void installSecretRedaction() { engine::Log::setFilter([](std::string line) { return redactSecrets(std::move(line)); }); }
