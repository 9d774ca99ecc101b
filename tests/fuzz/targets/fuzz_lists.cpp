// The inbox's lists read from arbitrary replies, then every invitation of each person taken
// off again: nothing crashes and taking off leaves none of that person's invitations to the event.
#include "FuzzInput.h"

#include "scenes/inbox/InboxLists.h"
#include "service/URLConnection.h"

#include "engine/net/HttpClient.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    bool sentList = input.byte() & 1;
    engine::HttpResponse response;
    response.statusCode = 200;
    response.succeeded = true;
    std::string body = input.rest();
    response.body.assign(body.begin(), body.end());
    ResponsePackage reply = URLConnection::classifyResponse(&response);

    InboxLists::readMemoList(reply, sentList);
    InboxLists::Invites invites = InboxLists::readInviteList(reply, sentList);
    for (const auto& [person, list] : std::map(invites.byPerson)) {
        for (const InviteInformation& invite : list) {
            InboxLists::expiryLine(invite.expireTime);
            InboxLists::partyLine(invite.name, sentList);
        }
        if (list.empty()) continue;
        std::string eventID = list.front().eventID;
        InboxLists::removeInvitesToEvent(invites, person, eventID);
        for (const InviteInformation& left : invites.byPerson[person])
            if (left.eventID == eventID) std::abort();
    }
    return 0;
}
