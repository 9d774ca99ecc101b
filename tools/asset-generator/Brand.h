#pragma once

#include "Painter.h"

#include <cstdint>

// The Zedezada mark and wordmark, and the shared backdrops built from them.
class Brand {
public:
    // A tilted coral card with a white photo window and a handwritten stroke.
    static void mark(Painter& p, float cx, float cy, float size);
    // Mark followed by "Zedezada"; returns the total width.
    static float wordmark(Painter& p, float cx, float cy, float fontSize, engine::Color4F colour);
    // The app's dark backdrop: indigo to violet with soft teal and coral glows.
    static void backdrop(Painter& p, float x, float y, float width, float height);
    static void drawBackdrop(Painter& p, float x, float y, float width, float height);
    // Paper: a base colour with fine deterministic grain (amount 0..1).
    static engine::Image paper(int width, int height, engine::Color4F base, float amount, std::uint32_t seed);
    // Same numbers from the same seed, everywhere.
    static float noise(std::uint32_t seed, std::uint32_t index);
};
