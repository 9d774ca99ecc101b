#pragma once

namespace server {

class Service;

// acct/: login, password reset, account creation, account details, user lookup.
class AccountHandlers {
public:
    static void install(Service& service);
    // How long a mailed password stays usable (seconds).
    static constexpr long long resetLifetime = 24 * 3600;
};

} // namespace server
