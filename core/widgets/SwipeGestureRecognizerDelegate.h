#pragma once

#include "engine/math/Geometry.h"

// What a swipe area reports. Every operation does nothing by default.
class SwipeGestureRecognizerDelegate {
public:
    virtual ~SwipeGestureRecognizerDelegate() = default;
    virtual void onSwipe(engine::Vec2 delta, bool ended, engine::Vec2 from, engine::Vec2 to) {
        (void)delta;
        (void)ended;
        (void)from;
        (void)to;
    }
    virtual void onSwipeLeft() {}
    virtual void onSwipeRight() {}
    virtual void onSwipeUp() {}
    virtual void onSwipeDown() {}
};
