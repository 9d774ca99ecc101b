#pragma once

#include <cstddef>

namespace server {

class Service;

// invite/ and msg/: invitation lists, accept/decline, withdraw, send and resend, the
// e-mail opt-out check and the opt-out itself.
//
// Invitation states ("InvStatus"): 0 sent, 1 seen (its page was opened), 2 accepted,
// 3 declined, 4 withdrawn. Types ("InvType"): 1 event, 2 the application only.
class InviteHandlers {
public:
    static constexpr int lifetimeDays = 30;
    static constexpr std::size_t maxRecipients = 50;
    static void install(Service& service);
};

} // namespace server
