/*
 * Collects drawing calls as a scene graph of shapes, sprites, labels and clip nodes, then renders
 * that graph into an enlarged texture and averages it down. Callers work in picture pixels; map
 * and len turn positions and lengths into enlarged engine pixels, with y flipped. Consecutive
 * shapes share one DrawNode until a sprite, a label or a clip change ends it, because the order of
 * children decides what lies on top. No pixels exist before one of the render methods runs, so
 * drawing has to come first.
 */
#include "Painter.h"

#include "engine/render/RenderTexture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
constexpr float kPi = 3.14159265358979323846f;
float radians(float degrees) { return degrees * kPi / 180.0f; }

// Clamping first keeps the cast within 0 to 255, and the added half rounds to nearest: 0.5 becomes
// 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Alpha is blended like the other channels and the colour is not weighted by it, so a fade to a
// clear stop also moves towards that stop's colour.
Color4F mix(Color4F a, Color4F b, float t) {
    return Color4F(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Stops must be sorted by position. Values before the first or after the last stop take that
// stop's colour, and an empty list gives clear. Two stops at the same position make a hard edge.
Color4F sampleStops(const Painter::Stops& stops, float t) {
    if (stops.empty()) return Color4F(0, 0, 0, 0);
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            float span = stops[i].first - stops[i - 1].first;
            // Position within the pair: between stops at 0.2 and 0.6, a t of 0.3 gives 0.1 / 0.4,
            // a quarter of the way.
            float local = span > 0 ? (t - stops[i - 1].first) / span : 1.0f;
            return mix(stops[i - 1].second, stops[i].second, local);
        }
    return stops.back().second;
}
} // namespace

// A factor below 1 is raised to 1, so dividing by m_scale elsewhere is never a division by zero.
Painter::Painter(int width, int height, int supersample)
    : m_width(width), m_height(height), m_scale(std::max(1, supersample)) {
    m_root = Node::create();
    m_container = m_root.get();
}

// Engine y grows upwards, so y is measured from the bottom before scaling. In a picture 100 high
// at scale 3, the point 10, 20 becomes 30, 240.
Vec2 Painter::map(float x, float y) const {
    return Vec2(x * static_cast<float>(m_scale), (static_cast<float>(m_height) - y) * static_cast<float>(m_scale));
}

// Starts a new DrawNode only when the last one was closed by attach, beginClip or endClip. Being
// added last, it draws above what the container already holds.
DrawNode* Painter::shapes() {
    if (!m_currentShapes) {
        m_currentShapes = DrawNode::create();
        m_container->addChild(m_currentShapes.get());
    }
    return m_currentShapes.get();
}

void Painter::attach(Node* node) {
    m_currentShapes = nullptr; // later shapes must draw above this node
    m_container->addChild(node);
}

void Painter::rect(float x, float y, float width, float height, Color4F color) {
    // With y flipped, the picture's bottom-left corner is the engine's lower corner, hence y +
    // height in the first point.
    shapes()->drawSolidRect(map(x, y + height), map(x + width, y), color);
}

// Built from a full-height middle, two shortened side strips and four quarter pies. The pieces
// meet without overlapping, so a translucent colour is not blended twice. Corners and radius are
// already in enlarged engine pixels.
void Painter::roundRectInto(DrawNode* node, Vec2 bl, Vec2 tr, float r, Color4F color) {
    // A radius over half the shorter side is cut down, so a box 10 high with radius 8 gets 5 and
    // ends in half circles.
    r = std::min({r, (tr.x - bl.x) / 2, (tr.y - bl.y) / 2});
    if (r <= 0.5f) {
        node->drawSolidRect(bl, tr, color);
        return;
    }
    node->drawSolidRect(Vec2(bl.x + r, bl.y), Vec2(tr.x - r, tr.y), color);
    node->drawSolidRect(Vec2(bl.x, bl.y + r), Vec2(bl.x + r, tr.y - r), color);
    node->drawSolidRect(Vec2(tr.x - r, bl.y + r), Vec2(tr.x, tr.y - r), color);
    pieInto(node, Vec2(bl.x + r, bl.y + r), r, 180, 270, color);
    pieInto(node, Vec2(tr.x - r, bl.y + r), r, 270, 360, color);
    pieInto(node, Vec2(tr.x - r, tr.y - r), r, 0, 90, color);
    pieInto(node, Vec2(bl.x + r, tr.y - r), r, 90, 180, color);
}

// Counter-clockwise degrees in engine space (y up).
void Painter::pieInto(DrawNode* node, Vec2 c, float r, float a0, float a1, Color4F color) {
    // About one segment per enlarged pixel of radius for a quarter turn: radius 50 gives 50
    // segments for 90 degrees, and 180 after the limit for a full circle.
    int segments = std::clamp(static_cast<int>(r * std::abs(a1 - a0) / 90.0f), 6, 180);
    Vec2 previous(c.x + r * std::cos(radians(a0)), c.y + r * std::sin(radians(a0)));
    for (int i = 1; i <= segments; ++i) {
        float a = radians(a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments));
        Vec2 next(c.x + r * std::cos(a), c.y + r * std::sin(a));
        // A fan of triangles around the centre stays valid for slices over 180 degrees, which
        // would not be convex as a single polygon.
        Vec2 tri[3] = {c, previous, next};
        node->drawSolidPoly(tri, 3, color);
        previous = next;
    }
}

void Painter::roundRect(float x, float y, float width, float height, float radius, Color4F color) {
    roundRectInto(shapes(), map(x, y + height), map(x + width, y), len(radius), color);
}

void Painter::roundRectOutline(float x, float y, float width, float height, float radius, float lineWidth,
                               Color4F color) {
    float half = lineWidth / 2;
    beginClipRoundRect(x + half, y + half, width - lineWidth, height - lineWidth, std::max(0.0f, radius - half), true);
    roundRect(x - half, y - half, width + lineWidth, height + lineWidth, radius + half, color);
    endClip();
}

void Painter::roundRectRotated(float cx, float cy, float width, float height, float radius, float degrees,
                               Color4F color) {
    radius = std::min({radius, width / 2, height / 2});
    std::vector<Vec2> points;
    // The corner centres are listed in the order of the quarter turns below, so each arc begins
    // where the straight side from the previous one ends and the 44 points go once round the
    // outline.
    const Vec2 corners[4] = {{width / 2 - radius, height / 2 - radius}, {-(width / 2 - radius), height / 2 - radius},
                             {-(width / 2 - radius), -(height / 2 - radius)}, {width / 2 - radius, -(height / 2 - radius)}};
    const int perCorner = 10;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            float a = radians(90.0f * static_cast<float>(c) + 90.0f * static_cast<float>(i) / perCorner);
            points.push_back(Vec2(corners[c].x + radius * std::cos(a), corners[c].y + radius * std::sin(a)));
        }
    float t = radians(degrees), ct = std::cos(t), st = std::sin(t);
    // The turn happens in picture space before mapping. With y growing downwards, this formula
    // turns clockwise on screen for positive degrees.
    for (Vec2& q : points) q = Vec2(cx + q.x * ct - q.y * st, cy + q.x * st + q.y * ct);
    polygon(points, color);
}

void Painter::circle(float cx, float cy, float radius, Color4F color) {
    pieInto(shapes(), map(cx, cy), len(radius), 0, 360, color);
}

void Painter::ellipse(float cx, float cy, float rx, float ry, Color4F color) {
    int segments = std::clamp(static_cast<int>(len(std::max(rx, ry)) * 1.2f), 24, 360);
    shapes()->drawEllipse(map(cx, cy), len(rx), len(ry), color, segments);
}

void Painter::ring(float cx, float cy, float radius, float lineWidth, Color4F color) {
    beginClipCircle(cx, cy, radius - lineWidth / 2, true);
    circle(cx, cy, radius + lineWidth / 2, color);
    endClip();
}

void Painter::polygon(std::initializer_list<Vec2> points, Color4F color) {
    polygon(std::vector<Vec2>(points), color);
}

void Painter::polygon(const std::vector<Vec2>& points, Color4F color) {
    std::vector<Vec2> mapped;
    mapped.reserve(points.size());
    for (Vec2 p : points) mapped.push_back(map(p.x, p.y));
    shapes()->drawSolidPoly(mapped.data(), static_cast<int>(mapped.size()), color);
}

void Painter::line(float x1, float y1, float x2, float y2, float lineWidth, Color4F color) {
    Vec2 a = map(x1, y1), b = map(x2, y2);
    float r = len(lineWidth) / 2;
    DrawNode* node = shapes();
    // Equal end points give the stroke no direction, so only the caps are drawn and the result is
    // a dot.
    if ((b - a).length() > 0) node->drawLine(a, b, color, len(lineWidth));
    pieInto(node, a, r, 0, 360, color);
    pieInto(node, b, r, 0, 360, color);
}

void Painter::polyline(std::initializer_list<Vec2> points, float lineWidth, Color4F color) {
    const Vec2* p = points.begin();
    // Both neighbours put a full round cap on a shared point, which forms the round join. Fewer
    // than two points draw nothing.
    for (size_t i = 1; i < points.size(); ++i) line(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, lineWidth, color);
}

void Painter::arc(float cx, float cy, float radius, float a0, float a1, float lineWidth, Color4F color) {
    // The arc is a chain of short round-capped lines, so the step count grows with enlarged radius
    // and angle: radius 30 at scale 3 over 90 degrees gives 135.
    int segments = std::clamp(static_cast<int>(len(radius) * std::abs(a1 - a0) / 60.0f), 8, 240);
    float px = cx + radius * std::cos(radians(a0)), py = cy + radius * std::sin(radians(a0));
    for (int i = 1; i <= segments; ++i) {
        float a = radians(a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments));
        float nx = cx + radius * std::cos(a), ny = cy + radius * std::sin(a);
        line(px, py, nx, ny, lineWidth, color);
        px = nx, py = ny;
    }
}

// Negating the angles mirrors them for the y flip, and swapping them keeps the sweep rising. A
// slice from 0 to 90 becomes -90 to 0, the lower right quarter in both systems.
void Painter::pie(float cx, float cy, float radius, float a0, float a1, Color4F color) {
    // Picture angles run clockwise with y down; engine angles counter-clockwise with y up.
    pieInto(shapes(), map(cx, cy), len(radius), -a1, -a0, color);
}

// Samples the stops into a strip 256 texels long and one wide, then stretches that as a sprite
// over the rectangle.
void Painter::gradient(float x, float y, float width, float height, const Stops& stops, bool vertical) {
    const int n = 256;
    Image strip;
    strip.width = vertical ? 1 : n;
    strip.height = vertical ? n : 1;
    strip.pixels.resize(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i) {
        // Sampling at texel centres runs from about 0.002 to 0.998, so the strip is symmetric
        // about its middle.
        Color4F c = sampleStops(stops, (static_cast<float>(i) + 0.5f) / n);
        std::uint8_t* p = &strip.pixels[static_cast<size_t>(i) * 4];
        p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
    }
    auto texture = Texture::createWithImage(strip);
    // Without a texture the fill is left out and the rest of the picture still renders.
    if (!texture) return;
    m_textures.push_back(texture);
    auto sprite = Sprite::createWithTexture(texture.get());
    // Anchoring at the lower left lets the mapped bottom-left corner serve directly as the
    // position.
    sprite->setAnchorPoint(Vec2(0, 0));
    Vec2 origin = map(x, y + height);
    sprite->setPosition(origin);
    // Stretch so that texel centres 0 and n-1 land on the two edges' half-texel insets.
    sprite->setScale(len(width) / static_cast<float>(strip.width), len(height) / static_cast<float>(strip.height));
    attach(sprite.get());
}

void Painter::verticalGradient(float x, float y, float width, float height, const Stops& stops) {
    gradient(x, y, width, height, stops, true);
}

void Painter::horizontalGradient(float x, float y, float width, float height, const Stops& stops) {
    gradient(x, y, width, height, stops, false);
}

void Painter::glow(float cx, float cy, float radius, Color4F color) {
    // The disc is built once and is plain white, so that each glow can be tinted and faded through
    // its sprite.
    static Image disc = [] {
        Image image;
        image.width = image.height = 128;
        image.pixels.resize(128 * 128 * 4);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float dx = (static_cast<float>(x) + 0.5f - 64) / 64, dy = (static_cast<float>(y) + 0.5f - 64) / 64;
                float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                // With s = 1 - d this is s * s * (3 - 2 * s): 1 in the centre, 0.5 halfway out and
                // 0 at the rim.
                float a = (1 - d) * (1 - d) * (3 - 2 * (1 - d)); // smooth fall-off to the rim
                std::uint8_t* p = image.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                p[3] = toByte(a);
            }
        return image;
    }();
    // One texture for every glow (the GL context lives as long as the program).
    static RefPtr<Texture> texture = Texture::createWithImage(disc);
    if (!texture) return;
    auto sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(map(cx, cy));
    // The 128 texels span the diameter, so radius 32 at scale 3 gives 192 / 128 = 1.5.
    sprite->setScale(len(radius) * 2 / 128.0f);
    sprite->setColor(Color3B{toByte(color.r), toByte(color.g), toByte(color.b)});
    sprite->setOpacity(toByte(color.a));
    attach(sprite.get());
}

// The size is used as given, without m_scale. A failed measurement returns an empty size, which
// fitText takes as fitting.
Size Painter::measure(const std::string& text, const std::string& font, float size) const {
    TextStyle style;
    style.font = font;
    style.fontSize = size;
    auto measured = TextRasterizer::getInstance().measure(text, style);
    if (!measured) return Size();
    return Size(static_cast<float>(measured.value().textWidth), static_cast<float>(measured.value().textHeight));
}

// Shrinks in steps of 5 percent, for example 40, 38, 36.1, and measures at the enlarged size that
// text will draw with. It stops after 40 steps or once the size is 4 or less, so a very long text
// can still come back too wide.
float Painter::fitText(const std::string& text, const std::string& font, float size, float maxWidth) const {
    float fitted = size;
    for (int i = 0; i < 40 && fitted > 4; ++i) {
        if (measure(text, font, fitted * static_cast<float>(m_scale)).width <= maxWidth * static_cast<float>(m_scale))
            break;
        fitted *= 0.95f;
    }
    return fitted;
}

Size Painter::text(const std::string& text, const std::string& font, float size, float cx, float cy, Color4F color,
                   Vec2 anchor, float rotationDegrees) {
    auto label = Label::createWithTTF(text, font, len(size));
    label->setTextColor(Color4B(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)));
    // The anchor's y is given downwards and the engine counts upwards, so it is flipped.
    label->setAnchorPoint(Vec2(anchor.x, 1 - anchor.y));
    label->setPosition(map(cx, cy));
    label->setRotation(rotationDegrees);
    attach(label.get());
    // The label was laid out at the enlarged font size, so its measurements are divided back to
    // picture pixels.
    Size s = label->getTextSize();
    return Size(s.width / static_cast<float>(m_scale), s.height / static_cast<float>(m_scale));
}

Size Painter::paragraph(const std::string& text, const std::string& font, float size, float cx, float top, float width,
                       Color4F color) {
    auto label = Label::createWithTTF(text, font, len(size), Size(len(width), 0), TextHAlignment::Center);
    label->setTextColor(Color4B(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)));
    // Anchored at the top centre, so added lines extend downwards from top.
    label->setAnchorPoint(Vec2(0.5f, 1));
    label->setPosition(map(cx, top));
    attach(label.get());
    Size s = label->getTextSize();
    return Size(s.width / static_cast<float>(m_scale), s.height / static_cast<float>(m_scale));
}

void Painter::image(const Image& picture, float x, float y, float width, float height, float opacity,
                    float rotationDegrees) {
    auto texture = Texture::createWithImage(picture);
    if (!texture) return;
    m_textures.push_back(texture);
    auto sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(map(x + width / 2, y + height / 2));
    // Width and height scale separately, so the picture fills the rectangle even if its
    // proportions differ. A picture 100 wide placed into 50 at scale 3 gets 150 / 100 = 1.5.
    sprite->setScale(len(width) / static_cast<float>(picture.width), len(height) / static_cast<float>(picture.height));
    sprite->setRotation(rotationDegrees);
    sprite->setOpacity(toByte(opacity));
    attach(sprite.get());
}

void Painter::inset(float x, float y, float width, float height, int supersample,
                    const std::function<void(Painter&)>& content, float degrees) {
    // A clear margin all round, so that the edges of a turned inset are filtered too.
    const int margin = degrees != 0 ? 3 : 0;
    // Rounding up keeps fractional sizes from being cut off: a width of 20.4 gives 21, or 27 with
    // the margin on both sides.
    int w = static_cast<int>(std::ceil(width)) + 2 * margin, h = static_cast<int>(std::ceil(height)) + 2 * margin;
    // Drawn at this picture's scale times its own oversampling, then placed pixel for pixel.
    Painter part(w, h, supersample * m_scale);
    // Moving the root puts the content's origin inside the margin, so the callback can draw from
    // 0, 0. The shift is negative in y because down is negative in engine space.
    const float shift = static_cast<float>(margin * part.m_scale);
    part.m_root->setPosition(Vec2(shift, -shift));
    content(part);
    Image pixels = part.renderUnfiltered();
    // Only the inset's own factor is filtered out here. At m_scale 2 and supersample 4, a width of
    // 20 is drawn as 160 pixels and reduced to 40, just what image covers for it.
    if (supersample > 1) pixels = downsample(pixels, supersample);
    image(pixels, x - static_cast<float>(margin), y - static_cast<float>(margin), static_cast<float>(w),
          static_cast<float>(h), 1, degrees);
}

void Painter::beginClip(RefPtr<DrawNode> stencil, bool inverted) {
    // Closes any open clip first, so a new clip replaces the old one and is always a direct child
    // of the root.
    endClip();
    auto clip = ClippingNode::create(stencil.get());
    clip->setInverted(inverted);
    m_root->addChild(clip.get());
    m_currentShapes = nullptr;
    m_container = clip.get();
}

void Painter::beginClipRect(float x, float y, float width, float height, bool inverted) {
    auto stencil = DrawNode::create();
    stencil->drawSolidRect(map(x, y + height), map(x + width, y), Color4F(1, 1, 1, 1));
    beginClip(stencil, inverted);
}

void Painter::beginClipRoundRect(float x, float y, float width, float height, float radius, bool inverted) {
    auto stencil = DrawNode::create();
    roundRectInto(stencil.get(), map(x, y + height), map(x + width, y), len(radius), Color4F(1, 1, 1, 1));
    beginClip(stencil, inverted);
}

void Painter::beginClipCircle(float cx, float cy, float radius, bool inverted) {
    auto stencil = DrawNode::create();
    pieInto(stencil.get(), map(cx, cy), len(radius), 0, 360, Color4F(1, 1, 1, 1));
    beginClip(stencil, inverted);
}

void Painter::beginClipPolygon(std::initializer_list<Vec2> points, bool inverted) {
    auto stencil = DrawNode::create();
    std::vector<Vec2> mapped;
    for (Vec2 p : points) mapped.push_back(map(p.x, p.y));
    stencil->drawSolidPoly(mapped.data(), static_cast<int>(mapped.size()), Color4F(1, 1, 1, 1));
    beginClip(stencil, inverted);
}

// Does nothing when no clip is open. Otherwise later shapes need a fresh DrawNode under the root,
// since the current one still belongs to the clip.
void Painter::endClip() {
    if (m_container == m_root.get()) return;
    m_container = m_root.get();
    m_currentShapes = nullptr;
}

Image Painter::render(Color4F clearColor) {
    Image big = renderUnfiltered(clearColor);
    // Scale 1 needs no filtering, and the empty image of a failed render target is passed on as it
    // is.
    return m_scale == 1 || big.empty() ? big : downsample(big, m_scale);
}

Image Painter::renderUnfiltered(Color4F clearColor) {
    auto target = RenderTexture::create(m_width * m_scale, m_height * m_scale);
    if (!target) return Image();
    target->beginWithClear(clearColor);
    target->draw(m_root.get());
    target->end();
    return target->newImage(true);
}

// Colour is weighted by alpha and divided by the summed alpha, so clear samples do not darken the
// edges. One opaque white and three clear samples at factor 2 give alpha 64 and still pure white.
// Rows and columns left over by the division are dropped.
Image Painter::downsample(const Image& source, int factor) {
    Image out;
    out.width = source.width / factor;
    out.height = source.height / factor;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    const unsigned count = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const std::uint8_t* p = source.pixel(x * factor, y * factor + sy);
                for (int sx = 0; sx < factor; ++sx, p += 4) {
                    // A sample adds at most 255 * 255, so 32-bit sums hold for factors up to 256.
                    r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3];
                    a += p[3];
                }
            }
            std::uint8_t* q = out.pixel(x, y);
            q[3] = static_cast<std::uint8_t>((a + count / 2) / count);
            // Fully clear blocks have no colour to average, and dividing by a would be a division
            // by zero.
            if (a == 0) {
                q[0] = q[1] = q[2] = 0;
                continue;
            }
            q[0] = static_cast<std::uint8_t>(std::min(255u, (r + a / 2) / a));
            q[1] = static_cast<std::uint8_t>(std::min(255u, (g + a / 2) / a));
            q[2] = static_cast<std::uint8_t>(std::min(255u, (b + a / 2) / a));
        }
    return out;
}

Image Painter::shrinkToFit(const Image& source, int maxWidth, int maxHeight) {
    // The 1.0 keeps small pictures from being enlarged. For 400 x 300 into 100 x 100 the scale is
    // 0.25 and the result 100 x 75.
    float scale = std::min({1.0f, static_cast<float>(maxWidth) / static_cast<float>(source.width),
                            static_cast<float>(maxHeight) / static_cast<float>(source.height)});
    Image out;
    out.width = std::max(1, static_cast<int>(static_cast<float>(source.width) * scale));
    out.height = std::max(1, static_cast<int>(static_cast<float>(source.height) * scale));
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        // Integer bounds make neighbouring blocks meet without gaps: 5 rows into 2 give 0 to 2 and
        // 2 to 5. The max keeps at least one row, so n is never zero.
        int y0 = y * source.height / out.height, y1 = std::max(y0 + 1, (y + 1) * source.height / out.height);
        for (int x = 0; x < out.width; ++x) {
            int x0 = x * source.width / out.width, x1 = std::max(x0 + 1, (x + 1) * source.width / out.width);
            // The sums are 64-bit because one block can cover a large part of a big picture.
            std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = source.pixel(sx, sy);
                    r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3], a += p[3], ++n;
                }
            std::uint8_t* q = out.pixel(x, y);
            q[3] = static_cast<std::uint8_t>(a / n);
            q[0] = a ? static_cast<std::uint8_t>(r / a) : 0;
            q[1] = a ? static_cast<std::uint8_t>(g / a) : 0;
            q[2] = a ? static_cast<std::uint8_t>(b / a) : 0;
        }
    }
    return out;
}
