#pragma once

namespace server {

class Service;

// acct/: login, password reset, account creation, account details, user lookup.
class AccountHandlers {
public:
    static void install(Service& service);
};

} // namespace server
