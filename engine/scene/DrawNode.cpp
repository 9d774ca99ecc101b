/*
 * Turns shapes into a flat list of coloured triangles, three vertices each, kept in the node's own
 * space until clear(). Lines become thin quads, and dots and ellipses become fans. The transform,
 * displayed colour and opacity are applied only in draw(), so moving or fading the node needs no
 * rebuilding of the shapes.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

RefPtr<DrawNode> DrawNode::create() { return RefPtr<DrawNode>(new DrawNode()); }

void DrawNode::addTriangle(Vec2 a, Vec2 b, Vec2 c, Color4F color) {
    m_vertices.push_back({a, color});
    m_vertices.push_back({b, color});
    m_vertices.push_back({c, color});
    markSceneChanged();
}

void DrawNode::addQuadLine(Vec2 from, Vec2 to, float halfWidth, Color4F color) {
    Vec2 d = to - from;
    float len = d.length();
    // A zero-length line has no direction, and the division below would fail.
    if (len <= 0) return;
    // The line's normal, scaled to half the width. From (0, 0) to (10, 0) with halfWidth 2 it is
    // (0, 2), so the quad spans y from -2 to 2.
    Vec2 n(-d.y / len * halfWidth, d.x / len * halfWidth);
    addTriangle(from + n, from - n, to + n, color);
    addTriangle(to + n, from - n, to - n, color);
}

// `o` and `d` are opposite corners, not origin and size; any two will do, as only the winding
// changes.
void DrawNode::drawSolidRect(Vec2 o, Vec2 d, Color4F color) {
    Vec2 a(o.x, o.y), b(d.x, o.y), c(d.x, d.y), e(o.x, d.y);
    addTriangle(a, b, c, color);
    addTriangle(a, c, e, color);
}

void DrawNode::drawRect(Vec2 o, Vec2 d, Color4F color, float lineWidth) {
    float h = lineWidth / 2;
    Vec2 corners[4] = {{o.x, o.y}, {d.x, o.y}, {d.x, d.y}, {o.x, d.y}};
    for (int i = 0; i < 4; ++i) {
        Vec2 from = corners[i], to = corners[(i + 1) % 4];
        // Extend each side by half the width so that corners are closed.
        Vec2 dir = to - from;
        float len = dir.length();
        if (len <= 0) continue;
        Vec2 unit = dir / len;
        // With a line width of 4, a side from x = 0 to 10 is drawn from -2 to 12, filling the
        // outer corner squares.
        addQuadLine(from - unit * h, to + unit * h, h, color);
    }
}

// The fill is a fan from the first point, so the points should go round a convex outline in order;
// 5 points give 3 triangles. The border is added afterwards and so lies over the fill.
void DrawNode::drawPolygon(const Vec2* points, int count, Color4F fill, float borderWidth, Color4F border) {
    if (!points || count < 3) return;
    if (fill.a > 0)
        for (int i = 1; i + 1 < count; ++i) addTriangle(points[0], points[i], points[i + 1], fill);
    if (borderWidth > 0)
        for (int i = 0; i < count; ++i) {
            addQuadLine(points[i], points[(i + 1) % count], borderWidth / 2, border);
            // A dot as wide as the border rounds each corner, covering the notch between two sides
            // that meet at an angle.
            drawDot(points[i], borderWidth / 2, border);
        }
}

// `radius` is half the thickness; the dots give round ends that reach that far beyond both points.
void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) {
    addQuadLine(from, to, radius, color);
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::drawLine(Vec2 from, Vec2 to, Color4F color, float lineWidth) {
    addQuadLine(from, to, lineWidth / 2, color);
}

void DrawNode::drawDot(Vec2 position, float radius, Color4F color) {
    // Larger dots get more segments, within limits: radius 2 gives 8, radius 20 gives 30 and
    // radius 100 gives 64.
    int segments = std::clamp(static_cast<int>(radius * 1.5f), 8, 64);
    drawEllipse(position, radius, radius, color, segments);
}

// A fan around the centre, starting at angle 0. The step to i == segments comes back to the
// starting point and closes the shape.
void DrawNode::drawEllipse(Vec2 c, float rx, float ry, Color4F color, int segments) {
    if (segments < 3 || rx <= 0 || ry <= 0) return;
    Vec2 previous(c.x + rx, c.y);
    for (int i = 1; i <= segments; ++i) {
        float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec2 next(c.x + rx * std::cos(angle), c.y + ry * std::sin(angle));
        addTriangle(c, previous, next, color);
        previous = next;
    }
}

// Draws an outline only: each chord is a line reaching half the line width to either side of it.
void DrawNode::drawCircle(Vec2 c, float radius, Color4F color, float lineWidth, int segments) {
    if (segments < 3) return;
    Vec2 previous(c.x + radius, c.y);
    for (int i = 1; i <= segments; ++i) {
        float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec2 next(c.x + radius * std::cos(angle), c.y + radius * std::sin(angle));
        addQuadLine(previous, next, lineWidth / 2, color);
        previous = next;
    }
}

void DrawNode::clear() {
    m_vertices.clear();
    markSceneChanged();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& t) {
    if (m_vertices.empty() || m_displayedOpacity == 0) return;
    float opacity = m_displayedOpacity / 255.0f;
    float cr = m_displayedColor.r / 255.0f, cg = m_displayedColor.g / 255.0f, cb = m_displayedColor.b / 255.0f;
    // One batch holds at most 65535 vertices: submit in chunks of whole triangles.
    const size_t kChunk = 65535 / 3 * 3;
    for (size_t start = 0; start < m_vertices.size(); start += kChunk) {
        size_t end = std::min(m_vertices.size(), start + kChunk);
        m_scratch.clear();
        m_scratchIndices.clear();
        for (size_t i = start; i < end; ++i) {
            const auto& v = m_vertices[i];
            Vec2 p = t.apply(v.position);
            // Colours go out premultiplied: alpha is combined with the node's opacity first, then
            // multiplied into each channel. An orange of (1, 0.5, 0) at alpha 0.5 on an opaque,
            // white-tinted node becomes (128, 64, 0, 128); the added 0.5 rounds to nearest.
            float a = v.color.a * opacity;
            Color4B color(static_cast<std::uint8_t>(v.color.r * cr * a * 255.0f + 0.5f),
                          static_cast<std::uint8_t>(v.color.g * cg * a * 255.0f + 0.5f),
                          static_cast<std::uint8_t>(v.color.b * cb * a * 255.0f + 0.5f),
                          static_cast<std::uint8_t>(a * 255.0f + 0.5f));
            m_scratch.push_back({p.x, p.y, color, 0.5f, 0.5f});
            m_scratchIndices.push_back(static_cast<std::uint16_t>(i - start));
        }
        renderer.drawTriangles(nullptr, m_scratch.data(), static_cast<int>(m_scratch.size()), m_scratchIndices.data(),
                               static_cast<int>(m_scratchIndices.size()), nullptr, m_blend);
    }
}

} // namespace engine
