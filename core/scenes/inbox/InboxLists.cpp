#include "scenes/inbox/InboxLists.h"

#include "scenes/accounts/AccountJson.h"

#include <algorithm>

namespace {

const char* const kInviteMembers[] = {"InvEvtName", "InvExpireTime", "InvEvtLoc",     "InvTargetID",
                                      "InvHash",    "InvUserName",   "InvRecipEmail", "InvUserEmail",
                                      "InvMessage"};

std::string textOf(const Json::Value& object, const char* key) {
    const Json::Value* value = AccountJson::member(object, key);
    return value ? AccountJson::text(*value) : std::string();
}

// One invitation object; `inArray` decides which recipient member must be there.
bool takeInvite(const Json::Value& object, bool inArray, bool sentList, InviteInformation& out) {
    if (!object.isObject()) return false;
    const Json::Value* status = AccountJson::member(object, "InvStatus");
    if (!status) return false;
    int code = AccountJson::integer(*status);
    if (!(code == 0 || code == 1 || (code == 2 && sentList))) return false;
    if (!AccountJson::member(object, inArray ? "InvRecipName" : "InvRecipID")) return false;
    for (const char* key : kInviteMembers)
        if (!AccountJson::member(object, key)) return false;
    out.eventName = textOf(object, "InvEvtName");
    out.expireTime = textOf(object, "InvExpireTime");
    out.eventLocation = textOf(object, "InvEvtLoc");
    out.eventID = textOf(object, "InvTargetID");
    out.hash = textOf(object, "InvHash");
    out.message = textOf(object, "InvMessage");
    out.name = textOf(object, sentList ? "InvRecipName" : "InvUserName");
    out.email = textOf(object, sentList ? "InvRecipEmail" : "InvUserEmail");
    return true;
}

} // namespace

bool InboxLists::hasContent(const ResponsePackage& reply) {
    return reply.error == REQUEST_ERROR_NONE && reply.value.isObject() && !reply.value.empty();
}

InboxLists::Memos InboxLists::readMemoList(const ResponsePackage& reply, bool sentList) {
    Memos memos;
    if (!hasContent(reply)) {
        memos.failed = true;
        return memos;
    }
    const Json::Value* list = AccountJson::member(reply.value, "usrlst");
    if (!list) return memos;
    const Json::Value* users = AccountJson::member(*list, "user");
    if (!users) return memos;
    const Json::Value* count = AccountJson::member(*list, "cnt");
    if (count) memos.count = AccountJson::integer(*count);
    const char* key = sentList ? "Recipient" : "Sender";
    if (users->isArray()) {
        for (const Json::Value& user : *users) {
            const Json::Value* name = AccountJson::member(user, key);
            if (!name) continue;
            memos.people.insert(AccountJson::text(*name));
            if (!count) ++memos.count;
        }
    } else {
        if (const Json::Value* name = AccountJson::member(*users, key)) memos.people.insert(AccountJson::text(*name));
        memos.count = 1;
    }
    return memos;
}

InboxLists::Invites InboxLists::readInviteList(const ResponsePackage& reply, bool sentList) {
    Invites invites;
    if (!hasContent(reply)) return invites;
    const Json::Value* list = AccountJson::member(reply.value, "invlst");
    const Json::Value* entries = list ? AccountJson::member(*list, "invite") : nullptr;
    if (!entries) return invites;
    auto add = [&](const Json::Value& object, bool inArray) {
        InviteInformation invite;
        if (!takeInvite(object, inArray, sentList, invite)) return;
        invites.people.insert(invite.name);
        invites.byPerson[invite.name].push_back(std::move(invite));
    };
    if (entries->isArray()) {
        for (const Json::Value& object : *entries) add(object, true);
    } else {
        add(*entries, false);
    }
    return invites;
}

void InboxLists::removeInvitesToEvent(Invites& invites, const std::string& person, const std::string& eventID) {
    auto it = invites.byPerson.find(person);
    if (it == invites.byPerson.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const InviteInformation& invite) { return invite.eventID == eventID; }),
               list.end());
}

std::string InboxLists::expiryLine(const std::string& expireTime) {
    return "Expires: " + expireTime.substr(0, 16);
}

std::string InboxLists::partyLine(const std::string& name, bool sentList) {
    return (sentList ? "to " : "from ") + name;
}
