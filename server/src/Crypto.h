#pragma once

#include <string>
#include <string_view>

namespace server {

// Random values come from OpenSSL's CSPRNG; digests and the password KDF from its EVP layer.
class Crypto {
public:
    // bytes random bytes as 2*bytes lower-case hex characters. Throws when the CSPRNG fails.
    static std::string randomHex(std::size_t bytes);
    static std::string randomBytes(std::size_t bytes);
    // A random integer in [0, bound).
    static unsigned randomBelow(unsigned bound);
    static std::string sha256Hex(std::string_view data);
    // PBKDF2-HMAC-SHA256 of secret with salt; 32 raw bytes.
    static std::string pbkdf2(std::string_view secret, std::string_view salt, int iterations);
    // Comparison whose time does not depend on where the values differ.
    static bool equalConstantTime(std::string_view a, std::string_view b);
};

} // namespace server
