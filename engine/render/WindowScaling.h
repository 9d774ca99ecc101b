#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// How a window shows the application's surface (its own fixed size in pixels): scaled
// uniformly to fit, centred, with bars on the sides that do not match its aspect. Window
// coordinates have their origin at the top-left; the surface's is at the bottom-left.
struct WindowScaling {
    Size surface;     // the app's surface, in its own pixels
    Size window;      // the window, in desktop units (what pointer events use)
    Size drawable;    // the window's framebuffer, in display pixels (more on high density)

    // The scale, in desktop units per surface pixel, at which a new window fits `usable`
    // (the display's usable area): never above 1, so only a too-large surface shrinks.
    static float fitScale(Size surface, Size usable);
    // The window size for a scale, in whole desktop units, at least 1 x 1.
    static Size windowSize(Size surface, float scale);

    // Display pixels per surface pixel, the largest that fits the drawable.
    float pixelScale() const;
    // Where the surface is drawn in the drawable, origin top-left, in display pixels.
    Rect viewport() const;
    // A pointer position in window units, as a surface position (bottom-left origin).
    // False when it lies outside the picture (on a bar); `out` is then clamped to the edge.
    bool toSurface(Vec2 windowPoint, Vec2& out) const;
};

} // namespace engine
