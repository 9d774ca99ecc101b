/*
 * Holds coloured triangles in the node's own coordinates, so a shape is described once and placed
 * by the transform that draw() receives. The filled polygon and filled circle calls forward to
 * drawPolygon() and drawEllipse(), so a change to either of those reaches both. A caller that
 * replaces a shape calls clear() first, as EditBox does for its caret.
 */
#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

// Solid and outlined shapes, kept as triangles in node space.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();

    void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawRect(Vec2 origin, Vec2 destination, Color4F color, float lineWidth = 1.0f);
    // Convex polygon, filled, with an optional border of borderWidth (0 = none).
    void drawPolygon(const Vec2* points, int count, Color4F fill, float borderWidth, Color4F border);
    // With a border width of 0 there is no border, so the second colour only fills the parameter.
    void drawSolidPoly(const Vec2* points, int count, Color4F color) { drawPolygon(points, count, color, 0, color); }
    // A thick line with round ends.
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
    void drawLine(Vec2 from, Vec2 to, Color4F color, float lineWidth = 1.0f);
    void drawDot(Vec2 position, float radius, Color4F color);
    void drawSolidCircle(Vec2 center, float radius, Color4F color, int segments = 48) {
        drawEllipse(center, radius, radius, color, segments);
    }
    void drawEllipse(Vec2 center, float radiusX, float radiusY, Color4F color, int segments = 48);
    void drawCircle(Vec2 center, float radius, Color4F color, float lineWidth = 1.0f, int segments = 48);
    void clear();

    bool isEmpty() const { return m_vertices.empty(); }
    void setBlendFunc(BlendFunc blend) { m_blend = blend; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    const char* kindName() const override { return "DrawNode"; }

protected:
    DrawNode() = default;

private:
    // Unlike the renderer's Vertex, this has no texture coordinates.
    struct LocalVertex {
        Vec2 position;
        Color4F color;
    };
    void addTriangle(Vec2 a, Vec2 b, Vec2 c, Color4F color);
    void addQuadLine(Vec2 from, Vec2 to, float halfWidth, Color4F color);
    std::vector<LocalVertex> m_vertices; // triangles, three per
    std::vector<Vertex> m_scratch;
    std::vector<std::uint16_t> m_scratchIndices;
    // Expects colour channels already multiplied by alpha. There is one blend per node, so
    // setBlendFunc() affects all its shapes.
    BlendFunc m_blend = kBlendPremultiplied;
};

} // namespace engine
