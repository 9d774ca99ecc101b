#pragma once

#include <string>

namespace server {

struct EventRow;

// The pictures the service draws for an event: the tall sidebar placed beside shared
// photos and the square venue logo used on photobook covers. Same event, same bytes.
class Pictures {
public:
    static std::string sidebarPng(const EventRow& event);
    static std::string venuePng(const EventRow& event);
};

} // namespace server
