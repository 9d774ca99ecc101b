#include "engine/render/WindowScaling.h"

#include <gtest/gtest.h>

using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::WindowScaling;

TEST(WindowScalingTest, ANewWindowShrinksToFitTheUsableAreaButNeverGrows) {
    struct Case {
        Size surface, usable;
        float scale;
    } cases[] = {
        {{720, 1280}, {1920, 1080}, 1080.0f / 1280},  // a laptop: the height decides
        {{720, 1280}, {1920, 960}, 0.75f},            // less a panel and a title bar
        {{1536, 2048}, {1920, 1050}, 1050.0f / 2048}, // a tablet surface
        {{2048, 1536}, {1200, 1900}, 1200.0f / 2048}, // a tall display: the width decides
        {{720, 1280}, {3840, 2160}, 1.0f},            // room enough: pixel for pixel
        {{720, 1280}, {0, 0}, 1.0f},                  // display unknown
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(WindowScaling::fitScale(c.surface, c.usable), c.scale) << c.usable.width << "x" << c.usable.height;
    Size window = WindowScaling::windowSize({720, 1280}, 0.75f);
    EXPECT_EQ(window.width, 540);
    EXPECT_EQ(window.height, 960);
}

TEST(WindowScalingTest, PointerPositionsMapBackToTheSurfaceThroughBarsAndDensity) {
    WindowScaling wide{{720, 1280}, {1000, 900}, {1000, 900}};
    EXPECT_FLOAT_EQ(wide.pixelScale(), 900.0f / 1280);
    Rect view = wide.viewport();
    EXPECT_FLOAT_EQ(view.size.width, 506.25f);
    EXPECT_FLOAT_EQ(view.origin.x, (1000 - 506.25f) / 2);
    EXPECT_FLOAT_EQ(view.origin.y, 0);

    struct Case {
        WindowScaling scaling;
        Vec2 window, surface;
        bool inside;
    } cases[] = {
        // 0.75, no bars: the window's top-left is the surface's top-left (y up from the bottom).
        {{{720, 1280}, {540, 960}, {540, 960}}, {0, 0}, {0, 1280}, true},
        {{{720, 1280}, {540, 960}, {540, 960}}, {270, 816}, {360, 192}, true},
        {{{720, 1280}, {540, 960}, {540, 960}}, {540, 960}, {720, 0}, true},
        // Bars on the sides: the picture starts at x 246.875.
        {wide, {246.875f + 360 * 900.0f / 1280, 450}, {360, 640}, true},
        {wide, {100, 450}, {0, 640}, false},
        {wide, {990, 10}, {720, 1280 - 10 * 1280.0f / 900}, false},
        // A high-density display: two pixels per desktop unit, drawn with all of them.
        {{{720, 1280}, {360, 640}, {720, 1280}}, {180, 320}, {360, 640}, true},
        {{{720, 1280}, {360, 640}, {720, 1280}}, {0.5f, 639.5f}, {1, 1}, true},
    };
    for (const auto& c : cases) {
        Vec2 out;
        EXPECT_EQ(c.scaling.toSurface(c.window, out), c.inside) << c.window.x << "," << c.window.y;
        EXPECT_NEAR(out.x, c.surface.x, 1e-3) << c.window.x << "," << c.window.y;
        EXPECT_NEAR(out.y, c.surface.y, 1e-3) << c.window.x << "," << c.window.y;
    }
}
