/*
 * Wraps OpenSSL's random, digest and key-derivation calls in std::string results. A failed OpenSSL
 * call becomes an exception, so a caller never goes on with a half-filled value. Random hex text
 * and bounded integers both draw on randomBytes.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {

std::string Crypto::randomBytes(std::size_t bytes) {
    std::string out(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("CSPRNG failure");
    }
    return out;
}

static std::string toHex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::string Crypto::randomHex(std::size_t bytes) {
    std::string raw = randomBytes(bytes);
    return toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// bound must not be 0, as it is used as a divisor.
unsigned Crypto::randomBelow(unsigned bound) {
    // Rejection sampling keeps the distribution even.
    unsigned limit = 0xFFFFFFFFu - (0xFFFFFFFFu % bound);
    while (true) {
        std::string raw = randomBytes(4);
        unsigned value = 0;
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and overwrite the higher bits with ones.
        for (char c : raw) value = (value << 8) | static_cast<unsigned char>(c);
        // With bound 10 the limit is 4294967290, a multiple of 10; the six values from there up
        // are drawn again, since they would favour the remainders 0 to 5.
        if (value < limit) return value % bound;
    }
}

std::string Crypto::sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failure");
    }
    // EVP_Digest has set size to the digest's length, 32 for SHA-256, so the text has 64
    // characters.
    return toHex(digest, size);
}

std::string Crypto::pbkdf2(std::string_view secret, std::string_view salt, int iterations) {
    std::string out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), 32, reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failure");
    }
    return out;
}

bool Crypto::equalConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Reads a.size() bytes from both sides, so the length check has to come first.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace server
