#pragma once

#include "engine/image/Image.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Node.h"
#include "engine/text/TextRasterizer.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Draws one picture with the engine's scene graph into a render texture. Coordinates are
// picture pixels with the origin at the top-left and y growing downwards (as pictures are
// designed); everything is drawn `supersample` times larger and box-filtered down, which
// gives the flat shapes smooth edges.
class Painter {
public:
    using Stops = std::vector<std::pair<float, engine::Color4F>>;

    Painter(int width, int height, int supersample);

    int width() const { return m_width; }
    int height() const { return m_height; }
    float w() const { return static_cast<float>(m_width); }
    float h() const { return static_cast<float>(m_height); }

    // Shapes (filled unless said otherwise).
    void rect(float x, float y, float width, float height, engine::Color4F color);
    void roundRect(float x, float y, float width, float height, float radius, engine::Color4F color);
    void roundRectOutline(float x, float y, float width, float height, float radius, float lineWidth,
                          engine::Color4F color);
    // A rounded rectangle centred on (cx, cy), turned clockwise by `degrees`.
    void roundRectRotated(float cx, float cy, float width, float height, float radius, float degrees,
                          engine::Color4F color);
    void circle(float cx, float cy, float radius, engine::Color4F color);
    void ellipse(float cx, float cy, float rx, float ry, engine::Color4F color);
    void ring(float cx, float cy, float radius, float lineWidth, engine::Color4F color);
    // Convex polygon.
    void polygon(std::initializer_list<engine::Vec2> points, engine::Color4F color);
    void polygon(const std::vector<engine::Vec2>& points, engine::Color4F color);
    // Stroke with round caps; polylines join round.
    void line(float x1, float y1, float x2, float y2, float lineWidth, engine::Color4F color);
    void polyline(std::initializer_list<engine::Vec2> points, float lineWidth, engine::Color4F color);
    // Arc from startDegrees to endDegrees, counted clockwise from 3 o'clock (y down).
    void arc(float cx, float cy, float radius, float startDegrees, float endDegrees, float lineWidth,
             engine::Color4F color);
    // Filled pie slice, same angle convention.
    void pie(float cx, float cy, float radius, float startDegrees, float endDegrees, engine::Color4F color);

    // Smooth fills from stops (0 = top/left/centre, 1 = bottom/right/edge).
    void verticalGradient(float x, float y, float width, float height, const Stops& stops);
    void horizontalGradient(float x, float y, float width, float height, const Stops& stops);
    // A soft round glow: full colour in the middle fading to nothing at the radius.
    void glow(float cx, float cy, float radius, engine::Color4F color);

    // Text centred on (cx, cy) unless an anchor is given (0..1, y down). Returns its size.
    engine::Size text(const std::string& text, const std::string& font, float size, float cx, float cy,
                      engine::Color4F color, engine::Vec2 anchor = {0.5f, 0.5f}, float rotationDegrees = 0);
    // Wrapped text in a box `width` wide whose top centre is (cx, top). Returns its size.
    engine::Size paragraph(const std::string& text, const std::string& font, float size, float cx, float top,
                           float width, engine::Color4F color);
    // Largest size <= `size` at which the text fits into maxWidth.
    float fitText(const std::string& text, const std::string& font, float size, float maxWidth) const;
    engine::Size measure(const std::string& text, const std::string& font, float size) const;

    // A picture (already drawn) placed into a rectangle.
    void image(const engine::Image& picture, float x, float y, float width, float height, float opacity = 1,
               float rotationDegrees = 0);

    // Draws `content` on its own (width x height, oversampled by `supersample`) and places the
    // result at (x, y), turned by `degrees` about its centre. Lets a large picture be drawn
    // at 1x while its few shapes keep smooth edges (a turned inset is smoothed by filtering).
    void inset(float x, float y, float width, float height, int supersample, const std::function<void(Painter&)>& content,
               float degrees = 0);

    // Everything drawn between beginClip* and endClip shows only inside the shape (or only
    // outside it, inverted). Clips do not nest.
    void beginClipRect(float x, float y, float width, float height, bool inverted = false);
    void beginClipRoundRect(float x, float y, float width, float height, float radius, bool inverted = false);
    void beginClipCircle(float cx, float cy, float radius, bool inverted = false);
    void beginClipPolygon(std::initializer_list<engine::Vec2> points, bool inverted = false);
    void endClip();

    // Renders and filters down. JPEG pictures pass an opaque clear colour.
    engine::Image render(engine::Color4F clearColor = engine::Color4F(0, 0, 0, 0));
    // The oversampled pixels, for filtering down elsewhere (downsample by supersample()).
    engine::Image renderUnfiltered(engine::Color4F clearColor = engine::Color4F(0, 0, 0, 0));
    int supersample() const { return m_scale; }

    // Box filter by an integer factor, averaging premultiplied colour.
    static engine::Image downsample(const engine::Image& source, int factor);
    // Resize to fit (box average), for thumbnails.
    static engine::Image shrinkToFit(const engine::Image& source, int maxWidth, int maxHeight);

private:
    engine::Vec2 map(float x, float y) const;
    float len(float v) const { return v * static_cast<float>(m_scale); }
    engine::DrawNode* shapes();
    void attach(engine::Node* node);
    void beginClip(engine::RefPtr<engine::DrawNode> stencil, bool inverted);
    static void roundRectInto(engine::DrawNode* node, engine::Vec2 bottomLeft, engine::Vec2 topRight, float radius,
                              engine::Color4F color);
    static void pieInto(engine::DrawNode* node, engine::Vec2 centre, float radius, float a0, float a1,
                        engine::Color4F color);
    void gradient(float x, float y, float width, float height, const Stops& stops, bool vertical);

    int m_width, m_height, m_scale;
    engine::RefPtr<engine::Node> m_root;
    engine::Node* m_container;
    engine::RefPtr<engine::DrawNode> m_currentShapes;
    std::vector<engine::RefPtr<engine::Texture>> m_textures;
};
