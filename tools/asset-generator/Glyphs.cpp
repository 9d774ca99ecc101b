/*
 * Turns fixed fractions of a unit box into Painter strokes and fills, so one set of proportions
 * serves any icon size. An icon function wraps its centre and side in a Box, then converts
 * positions and lengths through it just before handing them to the Painter. No state is kept here
 * between calls. Where a clip is opened, it is closed again before the function returns, so later
 * drawing is not cut. Composite icons call simpler ones with a smaller box, while squiggle works
 * directly in picture units.
 */
#include "Glyphs.h"

#include <cmath>

using engine::Color4F;
using engine::Vec2;

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Unit-box coordinates (0..1, y down) to picture coordinates.
struct Box {
    // Centre and side in picture units. With cx = 100 and s = 40, u = 0.32 lands at 100 - 0.18 *
    // 40 = 92.8.
    float cx, cy, s;
    float x(float u) const { return cx + (u - 0.5f) * s; }
    float y(float v) const { return cy + (v - 0.5f) * s; }
    Vec2 at(float u, float v) const { return Vec2(x(u), y(v)); }
    // Scales a length without adding the centre, so use it for radii, widths and stroke weights,
    // not for positions.
    float len(float v) const { return v * s; }
};
// Shared stroke weight as a fraction of the icon side; it has to go through Box::len before
// reaching the Painter.
constexpr float kStroke = 0.085f;

void outlineRect(Painter& p, const Box& b, float u0, float v0, float u1, float v1, float radius, Color4F c,
                 float weight = kStroke) {
    p.roundRectOutline(b.x(u0), b.y(v0), b.len(u1 - u0), b.len(v1 - v0), b.len(radius), b.len(weight), c);
}
} // namespace

// Both arms run at 45 degrees, 0.32 of the side along each axis, and d says where the tip points.
void Glyphs::chevron(Painter& p, float cx, float cy, float s, Color4F c, Direction d, float weight) {
    Box b{cx, cy, s};
    Vec2 tip, arm1, arm2;
    switch (d) {
    case Direction::Left: tip = b.at(0.32f, 0.5f), arm1 = b.at(0.64f, 0.18f), arm2 = b.at(0.64f, 0.82f); break;
    case Direction::Right: tip = b.at(0.68f, 0.5f), arm1 = b.at(0.36f, 0.18f), arm2 = b.at(0.36f, 0.82f); break;
    case Direction::Up: tip = b.at(0.5f, 0.32f), arm1 = b.at(0.18f, 0.64f), arm2 = b.at(0.82f, 0.64f); break;
    case Direction::Down: tip = b.at(0.5f, 0.68f), arm1 = b.at(0.18f, 0.36f), arm2 = b.at(0.82f, 0.36f); break;
    }
    // The tip must be the middle point: the open polyline then bends there and leaves the back of
    // the arrow open.
    p.polyline({arm1, tip, arm2}, b.len(weight), c);
}

// The four cases are one shape turned around the box centre, and all list their corners clockwise
// on screen. Keep that order when changing a case.
void Glyphs::triangle(Painter& p, float cx, float cy, float s, Color4F c, Direction d) {
    Box b{cx, cy, s};
    switch (d) {
    case Direction::Left: p.polygon({b.at(0.25f, 0.5f), b.at(0.7f, 0.18f), b.at(0.7f, 0.82f)}, c); break;
    case Direction::Right: p.polygon({b.at(0.75f, 0.5f), b.at(0.3f, 0.82f), b.at(0.3f, 0.18f)}, c); break;
    case Direction::Up: p.polygon({b.at(0.5f, 0.25f), b.at(0.82f, 0.7f), b.at(0.18f, 0.7f)}, c); break;
    case Direction::Down: p.polygon({b.at(0.5f, 0.75f), b.at(0.18f, 0.3f), b.at(0.82f, 0.3f)}, c); break;
    }
}

void Glyphs::gear(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // The clip goes first because it keeps the hub, 0.13 of the side in radius, empty while the
    // body and teeth are painted. A hole could not be painted afterwards without knowing the
    // background.
    p.beginClipCircle(cx, cy, b.len(0.13f), true);
    p.circle(cx, cy, b.len(0.3f), c);
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * kPi / 4;
        float ca = std::cos(a), sa = std::sin(a);
        // Teeth start at 0.25, inside the body radius of 0.3, so no gap shows at the root, and
        // narrow from a half width of 0.09 to 0.065 at the rim.
        float r0 = b.len(0.25f), r1 = b.len(0.44f), w0 = b.len(0.09f), w1 = b.len(0.065f);
        // Unit vector at right angles to the tooth's direction, used to step to either side of its
        // axis. For i = 2 the tooth points down, since y grows downwards, and n is (-1, 0).
        Vec2 n(-sa, ca);
        p.polygon({Vec2(cx + ca * r0 + n.x * w0, cy + sa * r0 + n.y * w0),
                   Vec2(cx + ca * r1 + n.x * w1, cy + sa * r1 + n.y * w1),
                   Vec2(cx + ca * r1 - n.x * w1, cy + sa * r1 - n.y * w1),
                   Vec2(cx + ca * r0 - n.x * w0, cy + sa * r0 - n.y * w0)},
                  c);
    }
    p.endClip();
}

void Glyphs::house(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    p.polyline({b.at(0.1f, 0.5f), b.at(0.5f, 0.14f), b.at(0.9f, 0.5f)}, w, c);
    // The walls start at v = 0.42, just under the roof line, which passes v = 0.392 at u = 0.22.
    // The overlap of the strokes hides the joint.
    p.polyline({b.at(0.22f, 0.42f), b.at(0.22f, 0.86f), b.at(0.78f, 0.86f), b.at(0.78f, 0.42f)}, w, c);
    p.roundRect(b.x(0.42f), b.y(0.6f), b.len(0.16f), b.len(0.26f), b.len(0.03f), c);
}

void Glyphs::trash(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    p.line(b.x(0.16f), b.y(0.26f), b.x(0.84f), b.y(0.26f), w, c);
    // The feet of the handle end at 0.24, within the thickness of the lid line at 0.26, so the two
    // join.
    p.polyline({b.at(0.38f, 0.24f), b.at(0.41f, 0.12f), b.at(0.59f, 0.12f), b.at(0.62f, 0.24f)}, w, c);
    p.polyline({b.at(0.25f, 0.36f), b.at(0.3f, 0.88f), b.at(0.7f, 0.88f), b.at(0.75f, 0.36f)}, w, c);
    for (float u : {0.42f, 0.58f}) p.line(b.x(u), b.y(0.44f), b.x(u), b.y(0.76f), w * 0.8f, c);
}

void Glyphs::camera(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.1f, 0.3f, 0.9f, 0.82f, 0.09f, c);
    // The hump reaches down to 0.31, slightly past the top edge of the body at 0.3, to merge with
    // the outline.
    p.polygon({b.at(0.34f, 0.31f), b.at(0.4f, 0.18f), b.at(0.6f, 0.18f), b.at(0.66f, 0.31f)}, c);
    p.ring(b.x(0.5f), b.y(0.56f), b.len(0.15f), b.len(kStroke), c);
    p.circle(b.x(0.76f), b.y(0.42f), b.len(0.035f), c);
}

void Glyphs::cross(Painter& p, float cx, float cy, float s, Color4F c, float weight) {
    Box b{cx, cy, s};
    p.line(b.x(0.24f), b.y(0.24f), b.x(0.76f), b.y(0.76f), b.len(weight), c);
    p.line(b.x(0.76f), b.y(0.24f), b.x(0.24f), b.y(0.76f), b.len(weight), c);
}

// The bars span 0.6 of the side. Weight is a fraction of the side passed in, so a caller that
// shrinks the box has to raise it to keep the bars equally thick.
void Glyphs::plus(Painter& p, float cx, float cy, float s, Color4F c, float weight) {
    Box b{cx, cy, s};
    p.line(b.x(0.5f), b.y(0.2f), b.x(0.5f), b.y(0.8f), b.len(weight), c);
    p.line(b.x(0.2f), b.y(0.5f), b.x(0.8f), b.y(0.5f), b.len(weight), c);
}

void Glyphs::check(Painter& p, float cx, float cy, float s, Color4F c, float weight) {
    Box b{cx, cy, s};
    p.polyline({b.at(0.2f, 0.52f), b.at(0.42f, 0.74f), b.at(0.8f, 0.28f)}, b.len(weight), c);
}

void Glyphs::search(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.ring(b.x(0.43f), b.y(0.43f), b.len(0.24f), b.len(kStroke * 1.1f), c);
    // The handle starts about 0.255 from the ring's centre along the diagonal, just past the ring
    // radius of 0.24, so it touches the ring without entering the lens.
    p.line(b.x(0.61f), b.y(0.61f), b.x(0.84f), b.y(0.84f), b.len(kStroke * 1.5f), c);
}

void Glyphs::calendar(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.12f, 0.2f, 0.88f, 0.86f, 0.08f, c);
    // The solid header band shares the top corners and radius of the frame, so the two outlines
    // coincide.
    p.roundRect(b.x(0.12f), b.y(0.2f), b.len(0.76f), b.len(0.18f), b.len(0.08f), c);
    p.line(b.x(0.32f), b.y(0.12f), b.x(0.32f), b.y(0.26f), b.len(kStroke), c);
    p.line(b.x(0.68f), b.y(0.12f), b.x(0.68f), b.y(0.26f), b.len(kStroke), c);
    // Columns start at 0.24, 0.43 and 0.62 and rows at 0.5 and 0.67, so the last cell ends at
    // (0.75, 0.77), inside the frame.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.roundRect(b.x(0.24f + 0.19f * static_cast<float>(col)), b.y(0.5f + 0.17f * static_cast<float>(row)),
                        b.len(0.13f), b.len(0.1f), b.len(0.02f), c);
}

void Glyphs::clock(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.ring(cx, cy, b.len(0.37f), b.len(kStroke), c);
    // One polyline makes both hands, bending at the pivot.
    p.polyline({b.at(0.5f, 0.27f), b.at(0.5f, 0.52f), b.at(0.67f, 0.62f)}, b.len(kStroke), c);
}

void Glyphs::envelope(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.1f, 0.24f, 0.9f, 0.78f, 0.06f, c);
    p.polyline({b.at(0.14f, 0.3f), b.at(0.5f, 0.56f), b.at(0.86f, 0.3f)}, b.len(kStroke), c);
}

void Glyphs::share(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.line(b.x(0.3f), b.y(0.5f), b.x(0.7f), b.y(0.25f), b.len(kStroke * 0.9f), c);
    p.line(b.x(0.3f), b.y(0.5f), b.x(0.7f), b.y(0.75f), b.len(kStroke * 0.9f), c);
    // The discs cover the line ends, which stop within about 0.03 of the disc centres.
    p.circle(b.x(0.27f), b.y(0.5f), b.len(0.12f), c);
    p.circle(b.x(0.72f), b.y(0.24f), b.len(0.12f), c);
    p.circle(b.x(0.72f), b.y(0.76f), b.len(0.12f), c);
}

void Glyphs::brush(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // A paintbrush held at 45 degrees: handle, metal ferrule, then a full tuft of bristles.
    p.line(b.x(0.86f), b.y(0.14f), b.x(0.6f), b.y(0.4f), b.len(0.08f), c);
    // The parts are strung along the diagonal u + v = 1, from the handle's end at (0.86, 0.14) to
    // the tip at (0.12, 0.88). Move a part along that line to keep the brush straight.
    p.roundRectRotated(b.x(0.53f), b.y(0.47f), b.len(0.12f), b.len(0.2f), b.len(0.03f), 45, c);
    p.circle(b.x(0.38f), b.y(0.62f), b.len(0.13f), c);
    // The first two corners lie almost on the circle's rim, on opposite sides, so the round tuft
    // runs into the point without a step.
    p.polygon({b.at(0.29f, 0.53f), b.at(0.47f, 0.71f), b.at(0.22f, 0.84f), b.at(0.12f, 0.88f), b.at(0.16f, 0.78f)}, c);
}

void Glyphs::eraser(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // A block tilted by 45 degrees: the rubber end solid, the sleeve in outline.
    p.polygon({b.at(0.18f, 0.6f), b.at(0.4f, 0.38f), b.at(0.62f, 0.6f), b.at(0.4f, 0.82f)}, c);
    // Left open on the side facing the rubber, whose solid edge closes the shape.
    p.polyline({b.at(0.42f, 0.36f), b.at(0.6f, 0.18f), b.at(0.84f, 0.42f), b.at(0.64f, 0.62f)}, b.len(kStroke), c);
    p.line(b.x(0.4f), b.y(0.86f), b.x(0.86f), b.y(0.86f), b.len(kStroke * 0.8f), c);
}

void Glyphs::book(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    p.polyline({b.at(0.5f, 0.28f), b.at(0.3f, 0.2f), b.at(0.1f, 0.22f), b.at(0.1f, 0.78f), b.at(0.3f, 0.76f),
                b.at(0.5f, 0.84f)},
               w, c);
    // Mirror image of the left page, with u replaced by 1 - u; change both together.
    p.polyline({b.at(0.5f, 0.28f), b.at(0.7f, 0.2f), b.at(0.9f, 0.22f), b.at(0.9f, 0.78f), b.at(0.7f, 0.76f),
                b.at(0.5f, 0.84f)},
               w, c);
    p.line(b.x(0.5f), b.y(0.28f), b.x(0.5f), b.y(0.84f), w, c);
}

void Glyphs::photos(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // Only the top and right edges of the rear photo are drawn. The front frame is an outline and
    // would not hide the rest.
    p.polyline({b.at(0.28f, 0.22f), b.at(0.9f, 0.22f), b.at(0.9f, 0.68f)}, b.len(kStroke * 0.8f), c);
    outlineRect(p, b, 0.1f, 0.34f, 0.76f, 0.84f, 0.05f, c);
    p.polygon({b.at(0.18f, 0.78f), b.at(0.34f, 0.56f), b.at(0.48f, 0.78f)}, c);
    p.polygon({b.at(0.36f, 0.78f), b.at(0.52f, 0.6f), b.at(0.68f, 0.78f)}, c);
    p.circle(b.x(0.58f), b.y(0.47f), b.len(0.05f), c);
}

void Glyphs::gift(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.18f, 0.44f, 0.82f, 0.88f, 0.04f, c);
    p.roundRect(b.x(0.1f), b.y(0.3f), b.len(0.8f), b.len(0.16f), b.len(0.04f), c);
    p.rect(b.x(0.45f), b.y(0.3f), b.len(0.1f), b.len(0.58f), c);
    // Both loops sweep 280 degrees. Mirroring an angle a gives 180 - a, which turns 120..400 into
    // 140..420; the ends pass 360 to keep each sweep one rising range.
    p.arc(b.x(0.38f), b.y(0.22f), b.len(0.1f), 120, 400, b.len(0.07f), c);
    p.arc(b.x(0.62f), b.y(0.22f), b.len(0.1f), 140, 420, b.len(0.07f), c);
}

void Glyphs::bag(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // The first point is repeated at the end because polyline does not close the shape itself.
    p.polyline({b.at(0.2f, 0.34f), b.at(0.14f, 0.86f), b.at(0.86f, 0.86f), b.at(0.8f, 0.34f), b.at(0.2f, 0.34f)},
               b.len(kStroke), c);
    p.arc(b.x(0.5f), b.y(0.36f), b.len(0.16f), 180, 360, b.len(kStroke), c);
    p.circle(b.x(0.34f), b.y(0.48f), b.len(0.04f), c);
    p.circle(b.x(0.66f), b.y(0.48f), b.len(0.04f), c);
}

void Glyphs::upload(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    // The tray matches the one in download, so the two icons pair up; only the arrow differs.
    p.polyline({b.at(0.14f, 0.62f), b.at(0.14f, 0.86f), b.at(0.86f, 0.86f), b.at(0.86f, 0.62f)}, w, c);
    p.line(b.x(0.5f), b.y(0.66f), b.x(0.5f), b.y(0.14f), w, c);
    p.polyline({b.at(0.3f, 0.34f), b.at(0.5f, 0.14f), b.at(0.7f, 0.34f)}, w, c);
}

void Glyphs::download(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    p.polyline({b.at(0.14f, 0.62f), b.at(0.14f, 0.86f), b.at(0.86f, 0.86f), b.at(0.86f, 0.62f)}, w, c);
    p.line(b.x(0.5f), b.y(0.14f), b.x(0.5f), b.y(0.66f), w, c);
    p.polyline({b.at(0.3f, 0.46f), b.at(0.5f, 0.66f), b.at(0.7f, 0.46f)}, w, c);
}

void Glyphs::grid(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // i % 2 picks the column and i / 2 the row: i = 3 starts at (0.52, 0.52) and ends at 0.86,
    // matching the 0.14 margin opposite.
    for (int i = 0; i < 4; ++i)
        p.roundRect(b.x(0.14f + 0.38f * static_cast<float>(i % 2)), b.y(0.14f + 0.38f * static_cast<float>(i / 2)),
                    b.len(0.34f), b.len(0.34f), b.len(0.06f), c);
}

void Glyphs::card(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // A Quillet: photo on top, handwriting below.
    outlineRect(p, b, 0.18f, 0.1f, 0.82f, 0.9f, 0.06f, c);
    p.roundRect(b.x(0.27f), b.y(0.19f), b.len(0.46f), b.len(0.32f), b.len(0.03f), c);
    // squiggle expects picture units, so each argument is converted here first.
    squiggle(p, b.x(0.28f), b.y(0.6f), b.len(0.44f), b.len(0.18f), b.len(0.05f), c);
}

void Glyphs::info(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.ring(cx, cy, b.len(0.38f), b.len(kStroke), c);
    p.circle(b.x(0.5f), b.y(0.3f), b.len(0.055f), c);
    p.line(b.x(0.5f), b.y(0.44f), b.x(0.5f), b.y(0.72f), b.len(0.1f), c);
}

void Glyphs::paperPlane(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.polygon({b.at(0.1f, 0.46f), b.at(0.88f, 0.14f), b.at(0.44f, 0.58f)}, c);
    // Shares the fold edge with the first wing and is drawn at 80% brightness so the fold shows;
    // alpha is unchanged.
    p.polygon({b.at(0.44f, 0.58f), b.at(0.88f, 0.14f), b.at(0.6f, 0.88f)}, Color4F(c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, c.a));
}

void Glyphs::person(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.circle(b.x(0.5f), b.y(0.32f), b.len(0.17f), c);
    // Cuts the ellipse just above its centre at 0.9, leaving shoulders with a flat base. The head
    // ends at 0.49, well clear of the cut.
    p.beginClipRect(b.x(0), b.y(0), b.len(1), b.len(0.86f));
    p.ellipse(b.x(0.5f), b.y(0.9f), b.len(0.32f), b.len(0.34f), c);
    p.endClip();
}

void Glyphs::personPlus(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    person(p, b.x(0.42f), cy, s * 0.9f, c);
    // A weight of 0.3 on a box of 0.34 gives bars about 0.1 of the full side thick.
    plus(p, b.x(0.8f), b.y(0.36f), s * 0.34f, c, 0.3f);
}

void Glyphs::star(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float outer = b.len(0.42f), inner = b.len(0.18f);
    // A five-pointed star reaches 0.42 up but only about 0.34 down, so the centre drops by 0.04 to
    // leave 0.38 on both sides.
    Vec2 centre(cx, cy + b.len(0.04f));
    // The star is built from five kites that meet at the centre, and neighbours share an inner
    // corner. This keeps each polygon convex; i = 0 is the point facing up.
    for (int i = 0; i < 5; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * 2 * kPi / 5;
        float l = a - kPi / 5, r = a + kPi / 5;
        p.polygon({centre, Vec2(centre.x + inner * std::cos(l), centre.y + inner * std::sin(l)),
                   Vec2(centre.x + outer * std::cos(a), centre.y + outer * std::sin(a)),
                   Vec2(centre.x + inner * std::cos(r), centre.y + inner * std::sin(r))},
                  c);
    }
}

void Glyphs::inboxTray(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    float w = b.len(kStroke);
    p.polyline({b.at(0.12f, 0.56f), b.at(0.24f, 0.2f), b.at(0.76f, 0.2f), b.at(0.88f, 0.56f), b.at(0.88f, 0.84f),
                b.at(0.12f, 0.84f), b.at(0.12f, 0.56f)},
               w, c);
    p.polyline({b.at(0.12f, 0.56f), b.at(0.34f, 0.56f), b.at(0.4f, 0.66f), b.at(0.6f, 0.66f), b.at(0.66f, 0.56f),
                b.at(0.88f, 0.56f)},
               w, c);
}

void Glyphs::television(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.1f, 0.26f, 0.9f, 0.8f, 0.07f, c);
    p.polyline({b.at(0.34f, 0.1f), b.at(0.5f, 0.24f), b.at(0.66f, 0.1f)}, b.len(kStroke * 0.8f), c);
    p.line(b.x(0.32f), b.y(0.9f), b.x(0.68f), b.y(0.9f), b.len(kStroke), c);
}

void Glyphs::pencil(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    // Shaft, end cap and tip are separate polygons with narrow gaps, which tell the parts apart in
    // a single colour.
    p.polygon({b.at(0.2f, 0.68f), b.at(0.62f, 0.26f), b.at(0.74f, 0.38f), b.at(0.32f, 0.8f)}, c);
    p.polygon({b.at(0.66f, 0.22f), b.at(0.74f, 0.14f), b.at(0.86f, 0.26f), b.at(0.78f, 0.34f)}, c);
    p.polygon({b.at(0.2f, 0.72f), b.at(0.28f, 0.8f), b.at(0.14f, 0.86f)}, c);
}

void Glyphs::heart(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    p.circle(b.x(0.34f), b.y(0.38f), b.len(0.19f), c);
    p.circle(b.x(0.66f), b.y(0.38f), b.len(0.19f), c);
    // The side corners sit just inside the circles' rims, about 0.189 from their centres against a
    // radius of 0.19, and the top middle corner lies within both circles, so no gap opens between
    // the lobes.
    p.polygon({b.at(0.164f, 0.45f), b.at(0.5f, 0.44f), b.at(0.836f, 0.45f), b.at(0.5f, 0.84f)}, c);
}

void Glyphs::calendarPlus(Painter& p, float cx, float cy, float s, Color4F c) {
    Box b{cx, cy, s};
    outlineRect(p, b, 0.12f, 0.2f, 0.88f, 0.86f, 0.08f, c);
    p.roundRect(b.x(0.12f), b.y(0.2f), b.len(0.76f), b.len(0.18f), b.len(0.08f), c);
    p.line(b.x(0.32f), b.y(0.12f), b.x(0.32f), b.y(0.26f), b.len(kStroke), c);
    p.line(b.x(0.68f), b.y(0.12f), b.x(0.68f), b.y(0.26f), b.len(kStroke), c);
    // Centred at 0.62, halfway between the band's lower edge at 0.38 and the frame's at 0.86. The
    // bars come out 0.088 of the side thick, close to kStroke.
    plus(p, b.x(0.5f), b.y(0.62f), s * 0.4f, c, 0.22f);
}

// Samples a curve in 48 straight segments, 16 for each of its three waves. The vertical swing
// shrinks to 70% towards the end.
void Glyphs::squiggle(Painter& p, float x, float y, float width, float height, float lineWidth, Color4F c) {
    // A handwritten-looking stroke: a few loops drifting to the right.
    const int steps = 48;
    float px = x, py = y + height * 0.6f;
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        // The sideways swing makes the pen briefly run backwards, as 0.06 * 6 * pi is about 1.13,
        // more than the forward speed of 1. Below about 0.053 the loops would open into plain
        // waves.
        float nx = x + width * (t + 0.06f * std::sin(t * 6 * kPi));
        float ny = y + height * (0.6f - 0.4f * std::sin(t * 6 * kPi + 0.6f) * (1 - 0.3f * t));
        p.line(px, py, nx, ny, lineWidth, c);
        px = nx, py = ny;
    }
}
