#pragma once

#include "frame/_Event.h"

#include <cstdint>
#include <string>

// One back-stack entry: the screen that was left and the session values current there.
struct SceneState {
    std::int32_t type = 0;
    std::string eventID;
    std::string eventName;
    std::string recipientEmail;
    std::string inboxUserName;
    _Event event;
};
