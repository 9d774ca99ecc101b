/*
 * Draws a rectangle of a texture as one quad in the node's own space. The factories and setters
 * settle the texture, the rectangle and the content size, and draw() derives corners and texture
 * coordinates from them on each call. Setters that alter the picture call markSceneChanged().
 */
#include "engine/scene/Sprite.h"

#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite::Sprite() { m_anchorPoint = Vec2(0.5f, 0.5f); }
Sprite::~Sprite() = default;

RefPtr<Sprite> Sprite::create() { return RefPtr<Sprite>(new Sprite()); }

RefPtr<Sprite> Sprite::create(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture) return nullptr;
    auto sprite = createWithTexture(texture);
    sprite->m_fileName = fileName;
    return sprite;
}

RefPtr<Sprite> Sprite::createWithTexture(Texture* texture) {
    RefPtr<Sprite> sprite(new Sprite());
    sprite->setTexture(texture);
    return sprite;
}

RefPtr<Sprite> Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    RefPtr<Sprite> sprite(new Sprite());
    // Assigned directly because setTexture() would first set a rectangle covering the whole
    // texture.
    sprite->m_texture = texture;
    sprite->setTextureRect(rect);
    return sprite;
}

void Sprite::setTexture(Texture* texture) {
    m_texture = texture;
    // A null texture leaves the old rectangle and content size in place; draw() then emits
    // nothing.
    if (texture) setTextureRect(Rect(Vec2(), texture->getContentSize()));
    markSceneChanged();
}

void Sprite::setTextureRect(const Rect& rect) {
    m_textureRect = rect;
    setContentSize(rect.size);
    markSceneChanged();
}

void Sprite::setFlippedX(bool flipped) {
    m_flippedX = flipped;
    markSceneChanged();
}

void Sprite::setFlippedY(bool flipped) {
    m_flippedY = flipped;
    markSceneChanged();
}

void Sprite::setProgram(ShaderProgram* program) {
    m_program = program;
    markSceneChanged();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& t) {
    if (!m_texture || m_displayedOpacity == 0) return;
    float w = m_contentSize.width, h = m_contentSize.height;
    float texW = static_cast<float>(m_texture->getPixelsWide()), texH = static_cast<float>(m_texture->getPixelsHigh());
    float u0 = m_textureRect.getMinX() / texW, u1 = m_textureRect.getMaxX() / texW;
    float vTop = m_textureRect.getMinY() / texH, vBottom = m_textureRect.getMaxY() / texH;
    // Flipping swaps texture coordinates, not corners, so position and size stay the same.
    if (m_flippedX) std::swap(u0, u1);
    if (m_flippedY) std::swap(vTop, vBottom);
    float a = m_displayedOpacity / 255.0f;
    // Colour is scaled by opacity to suit the default premultiplied blend: red 100 at opacity 51
    // becomes 20, while alpha stays 51.
    Color4B c(static_cast<std::uint8_t>(m_displayedColor.r * a), static_cast<std::uint8_t>(m_displayedColor.g * a),
              static_cast<std::uint8_t>(m_displayedColor.b * a), m_displayedOpacity);
    Vec2 p0 = t.apply({0, 0}), p1 = t.apply({w, 0}), p2 = t.apply({0, h}), p3 = t.apply({w, h});
    // Rectangle rows count downwards from the top, so the corners at y = 0 take vBottom and those
    // at y = h take vTop.
    Vertex quad[4] = {{p0.x, p0.y, c, u0, vBottom},
                      {p1.x, p1.y, c, u1, vBottom},
                      {p2.x, p2.y, c, u0, vTop},
                      {p3.x, p3.y, c, u1, vTop}};
    renderer.drawQuad(m_texture.get(), quad, m_program.get(), m_blend);
}

} // namespace engine
