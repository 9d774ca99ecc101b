/*
 * Decides whether strings have the expected form, and offers a few small conversions beside these
 * checks. The functions keep no state and report bad input through false or an empty optional,
 * without throwing for it. Length is generally tested before single characters are indexed, and
 * the text checks run isUtf8() first so that their byte tests can rely on well-formed sequences.
 * The date checks build on each other: isDateTime() hands its first ten characters to isDate().
 */
#include "Validate.h"

#include <cctype>

namespace server {

namespace {
// An empty string is refused, so callers need no separate test for a missing number. Signs and
// spaces are refused as well.
bool allDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return !s.empty();
}
// Does no checking: callers run allDigits() first and pass at most four digits, which cannot
// overflow an int.
int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}
}

bool Validate::isUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        // The range of the first continuation byte rules out overlong forms, surrogates
        // (ED A0-BF) and code points above U+10FFFF (F4 90-BF).
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c == 0xE0) extra = 2, low = 0xA0;
        else if (c == 0xED) extra = 2, high = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) extra = 2;
        else if (c == 0xF0) extra = 3, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) extra = 3;
        else if (c == 0xF4) extra = 3, high = 0x8F;
        else return false;
        // Catches a character cut off at the end: a lone C3 at i = 0 has extra = 1 and n = 1. The
        // byte reads below depend on this test.
        if (i + extra >= n) return false;
        if (byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// The length test comes first, so s[0] exists when it is read.
bool Validate::isEventID(std::string_view s) { return s.size() == 11 && allDigits(s) && s[0] >= '1' && s[0] <= '4'; }

bool Validate::isShortCode(std::string_view s) {
    if (s.size() != 8 || s[0] < 'A' || s[0] > 'D') return false;
    for (char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool Validate::isEmail(std::string_view s) {
    if (s.size() < 3 || s.size() > 254) return false;
    auto at = s.find('@');
    if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) return false;
    std::string_view domain = s.substr(at + 1);
    if (domain.empty() || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        // Leaves only visible ASCII, so spaces, control characters and letters outside ASCII are
        // refused.
        if (u <= 0x20 || u >= 0x7F) return false;
        if (std::string_view("\"(),:;<>[]\\|/'`&=%").find(c) != std::string_view::npos) return false;
    }
    return true;
}

bool Validate::isUserName(std::string_view s) {
    // The limit counts bytes, not characters: 64 bytes hold 32 two-byte letters.
    if (s.empty() || s.size() > kMaxUserNameBytes || !isUtf8(s)) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(s.front()) || blank(s.back())) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(s[i]);
        if (u < 0x20 || u == 0x7F) return false;
        // C1 controls (U+0080-U+009F) are C2 80 to C2 9F.
        if (u == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
    }
    return true;
}

// Upper and lower case digits both pass; use lower() where two values must compare equal.
bool Validate::isHex(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool Validate::isPasswordHash(std::string_view s) { return isHex(s, 64); }

// Empty text passes; a caller that needs content must test for that itself.
bool Validate::isText(std::string_view s, std::size_t maxBytes, bool multiLine) {
    if (s.size() > maxBytes || !isUtf8(s)) return false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 0x7F) return false;
        if (u < 0x20 && !(multiLine && (c == '\n' || c == '\r' || c == '\t'))) return false;
    }
    return true;
}

// Takes an optional minus and decimal digits only: "-12" gives -12, "007" gives 7, while "+5", "-"
// and "" give nothing. Both bounds are inclusive.
std::optional<std::int64_t> Validate::toInt(std::string_view s, std::int64_t low, std::int64_t high) {
    bool negative = !s.empty() && s[0] == '-';
    std::string_view digits = negative ? s.substr(1) : s;
    // Fifteen digits fit well within 64 bits, so the sum below cannot overflow.
    if (!allDigits(digits) || digits.size() > 15) return std::nullopt;
    std::int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (negative) v = -v;
    if (v < low || v > high) return std::nullopt;
    return v;
}

bool Validate::isDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    if (!allDigits(s.substr(0, 4)) || !allDigits(s.substr(5, 2)) || !allDigits(s.substr(8, 2))) return false;
    int y = number(s.substr(0, 4)), m = number(s.substr(5, 2)), d = number(s.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 2200 || m < 1 || m > 12 || d < 1) return false;
    // 2000 is a leap year, being divisible by 400, but 2100 is not.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int limit = days[m - 1] + (m == 2 && leap ? 1 : 0);
    return d <= limit;
}

// The two lengths are those with and without ":SS". They are checked first because the fixed
// positions below rely on them.
bool Validate::isDateTime(std::string_view s) {
    if (s.size() != 19 && s.size() != 16) return false;
    if (!isDate(s.substr(0, 10)) || s[10] != ' ' || s[13] != ':') return false;
    if (!allDigits(s.substr(11, 2)) || !allDigits(s.substr(14, 2))) return false;
    if (number(s.substr(11, 2)) > 23 || number(s.substr(14, 2)) > 59) return false;
    if (s.size() == 19) {
        // A leap second written as 60 is refused.
        if (s[16] != ':' || !allDigits(s.substr(17, 2)) || number(s.substr(17, 2)) > 59) return false;
    }
    return true;
}

std::string Validate::lower(std::string_view s) {
    std::string out(s);
    // The cast matters: passing a negative char to tolower is undefined. Conversion goes byte by
    // byte, so multi-byte letters are not mapped as characters.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Validate::upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Strips the same two characters that isUserName() refuses at the ends; line breaks stay. A string
// of blanks only becomes empty.
std::string Validate::trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

} // namespace server
