#pragma once

#include <json/value.h>

#include <string>

// Reading members of the service's JSON replies, as the request layer and the background
// managers do.
namespace ReplyJson {

// "Present and not empty": a non-empty text, array or object, or any number or flag.
bool isPresent(const Json::Value& value);
// The text of a member that is a string or a number; "" for anything else or a non-object.
std::string memberText(const Json::Value& object, const char* name);

} // namespace ReplyJson
