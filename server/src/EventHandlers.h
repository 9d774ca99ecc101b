#pragma once

namespace server {

class Service;

// events/: event types, the user's events, lookup and search, create and edit.
class EventHandlers {
public:
    static void install(Service& service);
};

} // namespace server
