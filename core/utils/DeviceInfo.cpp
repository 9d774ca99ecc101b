#include "utils/DeviceInfo.h"

#include "engine/scene/Director.h"

#include <algorithm>

bool isTabletSize(engine::Size windowSize) {
    float shorter = std::min(windowSize.width, windowSize.height);
    float longer = std::max(windowSize.width, windowSize.height);
    if (shorter < 1000.0f) return false;
    // Compared as 10 x longer <= 16 x shorter so that exact 16:10 counts as a tablet.
    return longer * 10.0f <= shorter * 16.0f;
}

bool isTabletDevice() { return isTabletSize(engine::Director::getInstance().getWinSize()); }
