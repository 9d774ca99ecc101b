#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class ResponsePackage;

// Reading the members of the account replies, whatever JSON type the service chose for them.
class AccountJson {
public:
    AccountJson() = delete;

    // The member when `value` is an object that has it; null otherwise.
    static const Json::Value* member(const Json::Value& value, const char* key);
    // Strings as they are, numbers and booleans as text, anything else "".
    static std::string text(const Json::Value& value);
    // Numbers as they are, text by its leading digits, anything else 0.
    static std::int32_t integer(const Json::Value& value);
    // "invlst" {"InvRecvCnt", "InvSentCnt"} into the session's invitation counts, each when present.
    static void readInvitationCounts(const Json::Value& reply);
    // The request failed on its way (no connection, time-out, HTTP 5xx) rather than being
    // refused: a refusal always comes with the service's JSON answer.
    static bool isTransportFailure(const ResponsePackage& reply);
};
