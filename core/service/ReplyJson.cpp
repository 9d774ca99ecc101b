/*
 * Tests and reads JSON members without changing them: a const lookup yields null for a missing
 * name, and memberText checks for an object before it looks.
 */
#include "service/ReplyJson.h"

namespace ReplyJson {

bool isPresent(const Json::Value& value) {
    if (value.isNull()) return false;
    if (value.isString()) return !value.asString().empty();
    if (value.isArray() || value.isObject()) return value.size() > 0;
    return true;
}

std::string memberText(const Json::Value& object, const char* name) {
    if (!object.isObject()) return "";
    const Json::Value& member = object[name];
    if (member.isString() || member.isNumeric()) return member.asString();
    return "";
}

} // namespace ReplyJson
