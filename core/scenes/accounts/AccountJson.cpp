/*
 * Reads account replies leniently: a missing member gives null, and a value of an unexpected type
 * gives a neutral default instead of an error. The invitation counts go straight into the
 * session's globals.
 */
#include "scenes/accounts/AccountJson.h"

#include "frame/Globals.h"
#include "service/ResponsePackage.h"
#include "utils/Utils.h"

#include <climits>
#include <cstdint>

// The pointer leads into the given value, so it must not outlive the reply.
const Json::Value* AccountJson::member(const Json::Value& value, const char* key) {
    if (!value.isObject() || !value.isMember(key)) return nullptr;
    return &value[key];
}

std::string AccountJson::text(const Json::Value& value) {
    if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
    return "";
}

std::int32_t AccountJson::integer(const Json::Value& value) {
    if (value.isInt()) return value.asInt();
    if (value.isNumeric()) {
        double number = value.asDouble();
        // Converting a double outside the target range is undefined in C++, so 3000000000 yields
        // 0, while 3.9 is cut to 3.
        if (!(number > INT32_MIN && number < INT32_MAX)) return 0; // also NaN
        return static_cast<std::int32_t>(number);
    }
    if (value.isString()) return Utils::intFromString(value.asString());
    return 0;
}

void AccountJson::readInvitationCounts(const Json::Value& reply) {
    const Json::Value* invitations = member(reply, "invlst");
    if (!invitations) return;
    Globals* globals = Globals::getInstance();
    if (const Json::Value* received = member(*invitations, "InvRecvCnt"))
        globals->invitesReceivedCount = integer(*received);
    if (const Json::Value* sent = member(*invitations, "InvSentCnt"))
        globals->invitesSentCount = integer(*sent);
}

bool AccountJson::isTransportFailure(const ResponsePackage& reply) {
    switch (reply.error) {
    case REQUEST_ERROR_TIMED_OUT:
    case REQUEST_ERROR_EMPTY:
    case REQUEST_ERROR_TRANSFER_FAILED:
        return true;
    case REQUEST_ERROR_SERVER:
        // With a server error, a reply that still carries JSON counts as a refusal, not a
        // transport failure.
        return reply.value.isNull(); // 5xx: no body read
    default:
        return false;
    }
}
