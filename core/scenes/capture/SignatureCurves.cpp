/*
 * Supplies the geometry for drawing a signature as smooth curves: a control point from
 * neighbouring points, a segment count from the bend at that point, and the points along the
 * curve.
 */
#include "scenes/capture/SignatureCurves.h"

#include <cmath>

namespace SignatureCurves {

engine::Vec2 controlFromPoints(engine::Vec2 a, engine::Vec2 v, engine::Vec2 w, float d) {
    if (d <= 0) d = 1;
    // The incoming part is brought to length k, a quarter of d: d = 8 gives 2.
    float k = 0.25f * d;
    engine::Vec2 incoming = direction(a, v);
    float length = std::sqrt(incoming.x * incoming.x + incoming.y * incoming.y);
    if (length <= 0) length = 1;
    incoming = incoming * (k / length);
    return v + incoming + direction(v, w) * (k / d);
}

float turnAngle(engine::Vec2 start, engine::Vec2 control, engine::Vec2 end) {
    engine::Vec2 toStart = direction(control, start), toEnd = direction(control, end);
    double angle = (std::atan2(static_cast<double>(toEnd.y), static_cast<double>(toEnd.x)) -
                    std::atan2(static_cast<double>(toStart.y), static_cast<double>(toStart.x))) *
                   kDegreesPerRadian;
    // The difference of two angles can be negative; -90 becomes 270, which keeps results from 0 to
    // 360.
    if (angle < 0) angle += 360;
    return static_cast<float>(angle);
}

int getSegmentsForLine(engine::Vec2 start, engine::Vec2 control, engine::Vec2 end) {
    float angle = turnAngle(start, control, end);
    // Straight within rounding: the degree factor itself is not exact.
    constexpr float kStraight = 1e-3f;
    for (float straight : {0.0f, 180.0f, 360.0f})
        if (std::fabs(angle - straight) <= kStraight) return 4;
    // The ranges widen around 180, so the narrowest must be tested first: 200 gives 9, 100 gives
    // 11 and 20 gives 14.
    if (angle >= 150 && angle <= 210) return 9;
    if (angle >= 120 && angle <= 240) return 10;
    if (angle >= 90 && angle <= 270) return 11;
    if (angle >= 60 && angle <= 300) return 12;
    if (angle >= 30 && angle <= 330) return 13;
    return 14;
}

void getVertsForLine(std::vector<engine::Vec2>& points, engine::Vec2 start, engine::Vec2 control, engine::Vec2 end,
                     int segments) {
    // At least one segment keeps both ends; 4 segments give 5 points, the middle one weighted
    // 0.25, 0.5 and 0.25.
    if (segments < 1) segments = 1;
    points.resize(static_cast<size_t>(segments) + 1);
    points[0] = start;
    points[static_cast<size_t>(segments)] = end;
    for (int i = 1; i < segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float u = 1 - t;
        points[static_cast<size_t>(i)] = start * (u * u) + control * (2 * u * t) + end * (t * t);
    }
}

} // namespace SignatureCurves
