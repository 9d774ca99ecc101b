/*
 * Fills the node's rectangle with one colour by sending a single untextured quad. create() splits
 * its colour into the node's colour and opacity, and draw() combines the displayed values of both
 * again.
 */
#include "engine/scene/LayerColor.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<LayerColor> LayerColor::create(Color4B color) {
    Size s = Director::getInstance().getWinSize();
    return create(color, s.width, s.height);
}

RefPtr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    RefPtr<LayerColor> layer(new LayerColor());
    layer->setContentSize(Size(width, height));
    layer->setColor({color.r, color.g, color.b});
    layer->setOpacity(color.a);
    return layer;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& t) {
    if (m_displayedOpacity == 0) return;
    float a = m_displayedOpacity / 255.0f;
    // Premultiplied blending needs the channels scaled by alpha; adding 0.5 rounds: 200 at opacity
    // 128 is 100.4 + 0.5, stored as 100.
    Color4B c(static_cast<std::uint8_t>(m_displayedColor.r * a + 0.5f), static_cast<std::uint8_t>(m_displayedColor.g * a + 0.5f),
              static_cast<std::uint8_t>(m_displayedColor.b * a + 0.5f), m_displayedOpacity);
    float w = m_contentSize.width, h = m_contentSize.height;
    Vec2 p0 = t.apply({0, 0}), p1 = t.apply({w, 0}), p2 = t.apply({0, h}), p3 = t.apply({w, h});
    // No texture is passed, so all corners can share one texture coordinate.
    Vertex quad[4] = {{p0.x, p0.y, c, 0.5f, 0.5f}, {p1.x, p1.y, c, 0.5f, 0.5f}, {p2.x, p2.y, c, 0.5f, 0.5f},
                      {p3.x, p3.y, c, 0.5f, 0.5f}};
    renderer.drawQuad(nullptr, quad, nullptr, kBlendPremultiplied);
}

} // namespace engine
