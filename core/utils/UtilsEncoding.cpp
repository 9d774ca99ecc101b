/*
 * Translates byte strings into Base64, JSON-escaped, percent-encoded and hashed forms, and
 * percent-encoded text back again. Each function builds a new string and leaves its input alone.
 * The string overloads hand their bytes and length to the pointer versions, so embedded zero bytes
 * are processed like any others. The digest is the one operation that can report failure, which it
 * does with a log line and an empty string.
 */
#include "utils/Utils.h"

#include "engine/base/Log.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// The position of a character is the six-bit value it stands for, so the order must not change.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Returns -1 for a non-digit, which lets UriDecode tell a real escape from a stray percent sign.
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Utils::base64_encode(const unsigned char* bytes, std::size_t length) {
    std::string out;
    if (bytes == nullptr || length == 0) return out;
    // Four characters for each started group of three bytes: 4 bytes need 6 / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        unsigned triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64Alphabet[(triple >> 18) & 63];
        out += kBase64Alphabet[(triple >> 12) & 63];
        out += kBase64Alphabet[(triple >> 6) & 63];
        out += kBase64Alphabet[triple & 63];
    }
    size_t rest = length - i;
    // One or two leftover bytes are padded with zero bits, and "=" fills the group to four
    // characters. "A" gives "QQ==" and "AB" gives "QUI=".
    if (rest > 0) {
        unsigned triple = bytes[i] << 16;
        if (rest == 2) triple |= bytes[i + 1] << 8;
        out += kBase64Alphabet[(triple >> 18) & 63];
        out += kBase64Alphabet[(triple >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(triple >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Utils::base64_encode(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Utils::escapeString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte cannot damage UTF-8, because the bytes of a multi-byte character are all
    // above 127 and match no case here.
    for (char c : text) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Utils::UriEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // Where char is signed, bytes above 127 are negative and would index outside the hex
        // table. A space becomes "%20".
        auto byte = static_cast<unsigned char>(c);
        if (isAsciiAlphanumeric(byte)) {
            out += c;
        } else {
            out += '%';
            out += kUpperHex[byte >> 4];
            out += kUpperHex[byte & 15];
        }
    }
    return out;
}

std::string Utils::UriDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    // An escape needs two more bytes, so the scan stops two bytes before the end and
    // whatever is left is copied as it is.
    while (i + 2 < n) {
        if (text[i] == '%') {
            int high = hexValue(static_cast<unsigned char>(text[i + 1]));
            int low = hexValue(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                // The decoded byte goes straight to the output and is not scanned again, so
                // "%2541" yields "%41".
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        // After an invalid escape only the percent sign is copied and the scan resumes at the next
        // byte: "%%41" becomes "%A".
        out += text[i++];
    }
    out.append(text, i, std::string::npos);
    return out;
}

std::string Utils::sha256Hex(const unsigned char* bytes, std::size_t length) {
    static const unsigned char nothing = 0;
    // Gives the digest a valid address for empty input. A null pointer must therefore come with
    // length 0, as only one byte stands behind it.
    if (bytes == nullptr) bytes = &nothing;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // The smart pointer frees the context on every return path, including the failing ones.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The steps must run in this order, and the first failure skips the rest.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes, length) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @Utils::sha256Hex() - digest failed");
        return "";
    }
    std::string hex;
    hex.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first, so the byte 0x0a is written as "0a" and each byte keeps two characters.
        hex += kLowerHex[digest[i] >> 4];
        hex += kLowerHex[digest[i] & 15];
    }
    return hex;
}

std::string Utils::sha256Hex(const std::string& bytes) {
    return sha256Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Utils::passwordHash(const std::string& password) { return sha256Hex("REZ_Grit_538" + password); }
