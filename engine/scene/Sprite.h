#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

class ShaderProgram;

// A textured quad. The texture rectangle is in texture pixels, origin top-left.
class Sprite : public Node {
public:
    static RefPtr<Sprite> create();
    // Through the texture cache; null (logged) when the file is missing or broken.
    static RefPtr<Sprite> create(const std::string& fileName);
    static RefPtr<Sprite> createWithTexture(Texture* texture);
    static RefPtr<Sprite> createWithTexture(Texture* texture, const Rect& rect);

    void setTexture(Texture* texture);
    // Sets the texture and a rectangle covering all of it.
    void setTextureKeepingRect(Texture* texture) { setTexture(texture); }
    Texture* getTexture() const { return m_texture.get(); }
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return m_textureRect; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return m_flippedX; }
    bool isFlippedY() const { return m_flippedY; }
    void setBlendFunc(BlendFunc blend) { m_blend = blend; markSceneChanged(); }
    BlendFunc getBlendFunc() const { return m_blend; }
    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const { return m_program.get(); }
    const std::string& getFileName() const { return m_fileName; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    const char* kindName() const override { return "Sprite"; }

protected:
    Sprite();
    ~Sprite() override;

    RefPtr<Texture> m_texture;
    RefPtr<ShaderProgram> m_program;
    Rect m_textureRect;
    bool m_flippedX = false, m_flippedY = false;
    BlendFunc m_blend = kBlendPremultiplied;
    std::string m_fileName;
};

} // namespace engine
