#pragma once

#include <string>

namespace server {

class Service;

// acct/: login, password reset, account creation, account details, user lookup.
class AccountHandlers {
public:
    static void install(Service& service);
    // How long a mailed password stays usable (seconds).
    static constexpr long long resetLifetime = 24 * 3600;
    // The key of an account (lower-case address) with a client address in the login limits.
    static std::string loginPair(const std::string& account, const std::string& client) { return account + "|" + client; }
};

} // namespace server
