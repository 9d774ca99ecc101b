/*
 * Checks the geometry behind the pad's strokes with tables of points and results worked out by
 * hand. One test fixes how many segments a turn gets, one where the next control point goes, and
 * one the points along the finished curve.
 */
#include "scenes/capture/SignatureCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;
using namespace SignatureCurves;

TEST(SignatureCurves, SegmentsFollowTheTurnAtTheControlPoint) {
    struct Case {
        Vec2 start, control, end;
        int segments;
        const char* what;
    };
    // Puts the end point 10 units from the origin, which is the control point in the cases that
    // use it. The angle between the legs is then the number given, and 180 means straight on.
    auto at = [](float degrees) { // the end leg at `degrees` from the start leg, which points along +x
        float r = degrees / kDegreesPerRadian;
        return Vec2(10 * std::cos(r), 10 * std::sin(r));
    };
    const Case cases[] = {
        {{-10, 0}, {0, 0}, {10, 0}, 4, "collinear, 180"},
        {{10, 0}, {0, 0}, {20, 0}, 4, "both legs one way, 0"},
        {{5, 5}, {5, 5}, {5, 5}, 4, "no legs at all"},
        {{10, 0}, {0, 0}, at(0.5f), 14, "a U-turn just short of 0"},
        {{10, 0}, {0, 0}, at(359.5f), 14, "a U-turn the other way"},
        {{10, 0}, {0, 0}, at(150), 9, "150, the edge of nearly straight"},
        {{10, 0}, {0, 0}, at(210), 9, "210"},
        {{10, 0}, {0, 0}, at(149), 10, "just past 150"},
        {{10, 0}, {0, 0}, at(120), 10, "120"},
        {{10, 0}, {0, 0}, at(90), 11, "a right angle"},
        {{10, 0}, {0, 0}, at(270), 11, "a right angle the other way"},
        {{10, 0}, {0, 0}, at(60), 12, "60"},
        {{10, 0}, {0, 0}, at(45), 13, "45"},
        {{10, 0}, {0, 0}, at(29), 14, "29"},
    };
    // Sharper turns get more segments, from 9 near straight to 14 near a U-turn, and 270 counts
    // like 90. Exactly 0 or 180 is a line and needs only 4.
    for (const Case& c : cases) EXPECT_EQ(getSegmentsForLine(c.start, c.control, c.end), c.segments) << c.what;
}

TEST(SignatureCurves, TheControlPointLeavesAlongTheIncomingDirection) {
    struct Case {
        Vec2 a, v, w;
        float d;
        Vec2 expected;
    };
    const Case cases[] = {
        // v + (v - a) at length d/4 + (w - v)/4
        {{0, 0}, {10, 0}, {10, 10}, 10, {12.5f, 2.5f}},
        {{10, 10}, {10, 0}, {20, 0}, 10, {12.5f, -2.5f}},
        // No incoming direction: only a quarter of the way to w.
        {{10, 0}, {10, 0}, {14, 0}, 4, {11, 0}},
        // A zero distance counts as 1.
        {{0, 0}, {4, 0}, {4, 0}, 0, {4.25f, 0}},
    };
    for (const Case& c : cases) {
        // First case: 10 / 4 = 2.5 along +x from (10, 0), then a quarter of (0, 10), gives (12.5,
        // 2.5).
        Vec2 p = controlFromPoints(c.a, c.v, c.w, c.d);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    }
}

TEST(SignatureCurves, VerticesLieOnTheQuadraticCurveWithExactEnds) {
    std::vector<Vec2> points;
    getVertsForLine(points, {0, 0}, {10, 20}, {20, 0}, 4);
    // Four segments have five points, both ends included.
    ASSERT_EQ(points.size(), 5u);
    // The ends are compared without tolerance: neighbouring curves meet there, and a rounding
    // error would leave a gap.
    EXPECT_EQ(points.front().x, 0);
    EXPECT_EQ(points.back().x, 20);
    EXPECT_EQ(points.back().y, 0);
    EXPECT_NEAR(points[2].x, 10, 1e-4f); // t = 0.5: 0.25 start + 0.5 control + 0.25 end
    EXPECT_NEAR(points[2].y, 10, 1e-4f);
    // At t = 0.25 only the control point has height: 2 * 0.75 * 0.25 * 20 = 7.5.
    EXPECT_NEAR(points[1].y, 2 * 0.75f * 0.25f * 20, 1e-4f);
}
