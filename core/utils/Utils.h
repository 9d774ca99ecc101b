#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// String, number, encoding, validation and texture helpers shared by every screen.
// Strings are byte strings: UTF-8 text is handled byte by byte, and letter case is
// changed for the ASCII letters only, whatever the process locale says.
class Utils {
public:
    Utils() = delete;

    // Numbers and text
    // Milliseconds since 1970 cut to 32 bits, so it wraps: only differences mean anything.
    // Reads the engine clock, so virtual time moves it too.
    static std::int32_t getTimeMillis();
    static std::string stringFromInt(int value, int width = 0);
    static std::string stringFromFloat(double value, int decimals);
    static int intFromString(const std::string& text);
    static std::string intToHexString(int value);
    static std::string getHexColor3Code(engine::Color3B rgb);
    static std::string toUpper(const std::string& text);
    static std::string toLower(const std::string& text);

    // Comparison; a null character pointer reads as the empty text.
    static bool isEqual(const std::string& a, const std::string& b, bool caseSensitive = false);
    static bool isEqual(const char* a, const std::string& b, bool caseSensitive = false);
    static bool isEqual(const std::string& a, const char* b, bool caseSensitive = false);
    static bool isEqual(const char* a, const char* b, bool caseSensitive = false);
    static bool isEmpty(const std::string& text);
    static bool isEmpty(const char* text);
    // Ignores letter case; an empty part is always contained.
    static bool containsString(const std::string& text, const std::string& part);

    // Editing
    static void stripCharFromString(char c, std::string& text);
    // Removes the spaces (byte 32 only) from the leading, inner and trailing pieces whose flag is set.
    static std::string stripString(const std::string& text, bool leading, bool inner, bool trailing);
    static std::string findAndReplace(const std::string& text, const std::string& from, const std::string& to);
    // Pieces between runs of any of the delimiter bytes; empty pieces are dropped.
    static std::vector<std::string> tokenizeString(const std::string& text, const std::string& delimiters);

    // Encodings
    static std::string base64_encode(const unsigned char* bytes, std::size_t length);
    static std::string base64_encode(const std::string& bytes);
    // Escapes for a JSON string: \b \t \n \f \r \" \/ and \\; every other byte stays.
    static std::string escapeString(const std::string& text);
    // Everything but ASCII letters and digits becomes %XX (upper-case hex).
    static std::string UriEncode(const std::string& text);
    static std::string UriDecode(const std::string& text);

    // Digests (OpenSSL): 64 lower-case hexadecimal characters.
    static std::string sha256Hex(const unsigned char* bytes, std::size_t length);
    static std::string sha256Hex(const std::string& bytes);
    // What the service receives instead of a password: SHA-256 of the salt followed by the password.
    static std::string passwordHash(const std::string& password);

    // Validation
    static bool verifyEmail(const std::string& text);
    static bool verifyPhone(const std::string& text);
    // United States state name <-> postal code; unknown text comes back unchanged.
    static std::string convertStateString(const std::string& text, bool toCode);

    // Textures
    // Reads the file afresh, outside the texture cache; null when it is missing or no image.
    static engine::RefPtr<engine::Texture> loadTexture(const std::string& path);
};
