/*
 * Fits a fixed-size surface into a window and maps pointer positions back onto it. The drawing
 * side and the pointer side share pixelScale() and viewport(), so a click lands on what is shown
 * there.
 */
#include "engine/render/WindowScaling.h"

#include <algorithm>
#include <cmath>

namespace engine {

float WindowScaling::fitScale(Size surface, Size usable) {
    if (surface.width <= 0 || surface.height <= 0 || usable.width <= 0 || usable.height <= 0) return 1.0f;
    // A 1080 x 1920 surface in a usable area of 1920 x 1040 gives min(1, 1.78, 0.542), and
    // windowSize() then yields 585 x 1040.
    return std::min({1.0f, usable.width / surface.width, usable.height / surface.height});
}

Size WindowScaling::windowSize(Size surface, float scale) {
    return Size(std::max(1.0f, std::floor(surface.width * scale + 0.5f)),
                std::max(1.0f, std::floor(surface.height * scale + 0.5f)));
}

float WindowScaling::pixelScale() const {
    if (surface.width <= 0 || surface.height <= 0) return 1.0f;
    return std::min(drawable.width / surface.width, drawable.height / surface.height);
}

Rect WindowScaling::viewport() const {
    float s = pixelScale();
    float w = surface.width * s, h = surface.height * s;
    return Rect((drawable.width - w) / 2, (drawable.height - h) / 2, w, h);
}

bool WindowScaling::toSurface(Vec2 windowPoint, Vec2& out) const {
    // Desktop units to display pixels, then into the picture.
    float dx = window.width > 0 ? drawable.width / window.width : 1.0f;
    float dy = window.height > 0 ? drawable.height / window.height : 1.0f;
    Rect view = viewport();
    float s = pixelScale();
    // An empty drawable gives scale 0; leaving here avoids dividing by it, and `out` stays
    // untouched.
    if (s <= 0) return false;
    float x = (windowPoint.x * dx - view.origin.x) / s;
    float yFromTop = (windowPoint.y * dy - view.origin.y) / s;
    bool inside = x >= 0 && x <= surface.width && yFromTop >= 0 && yFromTop <= surface.height;
    x = std::clamp(x, 0.0f, surface.width);
    yFromTop = std::clamp(yFromTop, 0.0f, surface.height);
    // Flips the axis: a point 100 below the top of a 1920-high surface becomes y = 1820.
    out = Vec2(x, surface.height - yFromTop);
    return inside;
}

} // namespace engine
