#pragma once

#include "engine/event/Touch.h"

#include <functional>

namespace engine {

class Node;

// One-by-one touch listener. A listener that answers true to onTouchBegan claims the
// touch and receives its moves, end or cancellation; with swallowTouches the touch is
// not offered to listeners below it.
struct TouchListener {
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    bool swallowTouches = false;
    bool enabled = true;
};

} // namespace engine
