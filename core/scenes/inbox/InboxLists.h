#pragma once

#include "service/ResponsePackage.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// One invitation as the inbox lists it.
struct InviteInformation {
    std::string name;  // the other party: the inviter when received, the recipient when sent
    std::string email; // the other party's address
    std::string eventName;
    std::string expireTime;
    std::string eventLocation;
    std::string eventID;
    std::string hash; // the invitation's identifier on the service
    std::string message;
};

// Reading the inbox's two lists from the service's replies, and the changes made to them
// as invitations are answered. No pixels here.
class InboxLists {
public:
    InboxLists() = delete;

    struct Memos {
        bool failed = false; // an error or an empty reply: the screen says there are no memos
        int count = 0;
        std::set<std::string> people; // senders (received) or recipients (sent)
    };
    struct Invites {
        std::set<std::string> people;
        std::map<std::string, std::vector<InviteInformation>> byPerson; // in reply order
    };

    static Memos readMemoList(const ResponsePackage& reply, bool sentList);
    static Invites readInviteList(const ResponsePackage& reply, bool sentList);

    // Takes every invitation of the person to that event off the list; the person stays.
    static void removeInvitesToEvent(Invites& invites, const std::string& person, const std::string& eventID);

    // "Expires: " and the first 16 characters of the service's expiry text.
    static std::string expiryLine(const std::string& expireTime);
    // "from NAME" on the received list, "to NAME" on the sent list.
    static std::string partyLine(const std::string& name, bool sentList);

    // Whether a reply carries a usable object: no error and a JSON object with members.
    static bool hasContent(const ResponsePackage& reply);
};
