#pragma once

#include <string>

// The credentials of the last successful login, used to log in automatically at the next
// launch. The e-mail lives in the settings store under "CREDENTIAL_EMAIL_KEY"; the password
// hash is as good as the password to the service, so "CREDENTIAL_HASH_KEY" lives in a file of
// its own that only the user can read ("credentials.json" in the writable folder, mode 0600)
// and is never logged.
class CredentialStore {
public:
    CredentialStore() = delete;

    static constexpr const char* kEmailKey = "CREDENTIAL_EMAIL_KEY";
    static constexpr const char* kHashKey = "CREDENTIAL_HASH_KEY";
    static constexpr const char* kFileName = "credentials.json";

    static std::string getEmail();
    static std::string getPasswordHash();
    // Both values, written to disk at once; false (logged) when a file could not be written.
    static bool store(const std::string& email, const std::string& passwordHash);
    // Logout: both become "".
    static bool clear() { return store("", ""); }

    static std::string filePath();
};
