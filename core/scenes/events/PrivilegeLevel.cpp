#include "scenes/events/PrivilegeLevel.h"

#include "engine/base/Log.h"

void PrivilegeLevel::setPrivilegeLevel(int level) {
    // Level 5 owns everything, including deleting (32), which no lower level has.
    static const std::uint8_t masks[] = {0, 1, 3, 7, 15, 63};
    if (level < 0 || level > 5) {
        engine::Log::printf(engine::LogLevel::Error, "Error: Invalid Privilege Level!");
        return;
    }
    mask = masks[level];
}
