#pragma once

#include "engine/math/Geometry.h"

#include <vector>

// The smoothing of the signature pad: a stroke becomes a chain of quadratic curves, each
// leaving its start point in the direction the previous one arrived.
namespace SignatureCurves {

constexpr float kDegreesPerRadian = 57.29578f;

inline engine::Vec2 direction(engine::Vec2 a, engine::Vec2 b) { return b - a; }

// Control point of the curve from v to w (distance d; 1 when not positive), where a is the
// point before v: v + (v - a) scaled to d/4 + (w - v)/4.
engine::Vec2 controlFromPoints(engine::Vec2 a, engine::Vec2 v, engine::Vec2 w, float d);

// The turn at the control point in degrees, 0 up to 360.
float turnAngle(engine::Vec2 start, engine::Vec2 control, engine::Vec2 end);

// 4 for a straight line (0, 180 or 360 degrees); otherwise 9 near 180 up to 14 for the sharpest turns.
int getSegmentsForLine(engine::Vec2 start, engine::Vec2 control, engine::Vec2 end);

// segments + 1 points of the quadratic Bezier curve, the ends exact.
void getVertsForLine(std::vector<engine::Vec2>& points, engine::Vec2 start, engine::Vec2 control, engine::Vec2 end,
                     int segments);

} // namespace SignatureCurves
