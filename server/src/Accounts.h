#pragma once

#include "Database.h"

#include <cstdint>
#include <string>

namespace server {

class FileStore;

// Password storage and the counts that come with a login. The app sends SHA-256 of a
// fixed salt and the password; that value is stretched again here with a per-user salt.
class Accounts {
public:
    static constexpr int kdfIterations = 100000;
    // The app's hash of an empty password (salt only): the account form sends it when
    // the password fields were left empty.
    static const std::string& emptyPasswordHash();
    static std::string appHash(const std::string& password);

    struct Key {
        std::string salt;
        std::string key;
        int iterations = kdfIterations;
    };
    static Key derive(const std::string& pwhash);
    static bool matches(const std::string& pwhash, const std::string& salt, const std::string& key, int iterations);

    static std::int64_t pendingReceived(Database& db, const std::string& email);
    static std::int64_t pendingSent(Database& db, std::int64_t userID);
    // Writes an RFC 5322 message into the outbox of the service's files (the service's mail drop).
    static void deliverMail(FileStore& files, const std::string& to, const std::string& subject,
                            const std::string& text);
};

} // namespace server
