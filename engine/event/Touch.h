/*
 * Plain record of one finger: its id and its start, previous and current positions.
 */
#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// One finger, in world coordinates (origin bottom-left).
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;

    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previousLocation; }
    Vec2 getStartLocation() const { return startLocation; }
    // Covers the last step only, not the whole way from startLocation.
    Vec2 getDelta() const { return location - previousLocation; }
    int getId() const { return id; }
};

} // namespace engine
