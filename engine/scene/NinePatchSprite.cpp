/*
 * Draws a texture as a 3 by 3 grid whose corners keep their proportions while the edges and middle
 * stretch to fill the node. getDrawnCaps() turns the insets, given in texture pixels, into corner
 * sizes in the node. draw() takes positions from those caps but texture coordinates from the
 * unscaled insets, so the cap scale changes how large the corners appear, not which pixels they
 * show.
 */
#include "engine/scene/NinePatchSprite.h"

#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {

RefPtr<NinePatchSprite> NinePatchSprite::create(Texture* texture, Size size) {
    RefPtr<NinePatchSprite> sprite(new NinePatchSprite());
    sprite->m_texture = texture;
    if (texture) {
        float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
        // Until setCapInsets() is called the grid cuts the texture in thirds: 90 by 60 pixels
        // gives insets of 30 at the sides and 20 at top and bottom.
        sprite->m_insets = Insets{w / 3, h / 3, w / 3, h / 3};
    }
    sprite->setContentSize(size);
    return sprite;
}

void NinePatchSprite::setCapInsets(Insets insets) {
    m_insets = insets;
    markSceneChanged();
}

void NinePatchSprite::setCapScale(float scale) {
    m_capScale = std::max(0.0f, scale);
    markSceneChanged();
}

NinePatchSprite::Insets NinePatchSprite::getDrawnCaps() const {
    Insets caps{m_insets.left * m_capScale, m_insets.top * m_capScale, m_insets.right * m_capScale,
                m_insets.bottom * m_capScale};
    // Caps that would overlap share the room in proportion (the same for both axes, so
    // corners stay round).
    float fit = 1.0f;
    // The smaller ratio wins. Side caps of 80 and 80 in a width of 100 give fit 100 / 160 = 0.625,
    // so each becomes 50 and the top and bottom caps shrink by 0.625 too.
    float across = caps.left + caps.right, along = caps.top + caps.bottom;
    if (across > m_contentSize.width && across > 0) fit = std::min(fit, m_contentSize.width / across);
    if (along > m_contentSize.height && along > 0) fit = std::min(fit, m_contentSize.height / along);
    caps.left *= fit;
    caps.right *= fit;
    caps.top *= fit;
    caps.bottom *= fit;
    return caps;
}

void NinePatchSprite::draw(Renderer& renderer, const AffineTransform& t) {
    if (!m_texture || m_displayedOpacity == 0) return;
    float texW = static_cast<float>(m_texture->getPixelsWide()), texH = static_cast<float>(m_texture->getPixelsHigh());
    if (texW <= 0 || texH <= 0) return;
    Insets caps = getDrawnCaps();
    // Node x and y (y up) of the grid lines, and the texture u and v (v down) they sample.
    const float xs[4] = {0, caps.left, m_contentSize.width - caps.right, m_contentSize.width};
    const float ys[4] = {0, caps.bottom, m_contentSize.height - caps.top, m_contentSize.height};
    const float us[4] = {0, m_insets.left / texW, 1 - m_insets.right / texW, 1};
    // Row 0 is the bottom row, so v starts at 1: a bottom inset of 20 in 60 pixels puts the next
    // line at 0.667.
    const float vs[4] = {1, 1 - m_insets.bottom / texH, m_insets.top / texH, 0};
    float a = m_displayedOpacity / 255.0f;
    Color4B c(static_cast<std::uint8_t>(m_displayedColor.r * a), static_cast<std::uint8_t>(m_displayedColor.g * a),
              static_cast<std::uint8_t>(m_displayedColor.b * a), m_displayedOpacity);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Skips cells without area, such as the middle column when the side caps meet, or a
            // side column whose inset is 0.
            if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
            Vec2 p0 = t.apply({xs[col], ys[row]}), p1 = t.apply({xs[col + 1], ys[row]});
            Vec2 p2 = t.apply({xs[col], ys[row + 1]}), p3 = t.apply({xs[col + 1], ys[row + 1]});
            Vertex quad[4] = {{p0.x, p0.y, c, us[col], vs[row]},
                              {p1.x, p1.y, c, us[col + 1], vs[row]},
                              {p2.x, p2.y, c, us[col], vs[row + 1]},
                              {p3.x, p3.y, c, us[col + 1], vs[row + 1]}};
            renderer.drawQuad(m_texture.get(), quad, nullptr, kBlendPremultiplied);
        }
    }
}

} // namespace engine
