#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// A texture drawn as nine patches: the four corners keep their proportions, the edges stretch
// along their length only and the centre fills the rest, so a framed picture keeps its
// corners and border widths at any size. Cap insets are in texture pixels (left, top, right,
// bottom); by default each is a third of the texture. The caps are drawn at `capScale` times
// their texture size, and shrunk further only when the node is too small to hold them.
class NinePatchSprite : public Node {
public:
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    static RefPtr<NinePatchSprite> create(Texture* texture, Size size);

    Texture* getTexture() const { return m_texture.get(); }
    void setCapInsets(Insets insets);
    Insets getCapInsets() const { return m_insets; }
    void setCapScale(float scale);
    float getCapScale() const { return m_capScale; }
    // The caps as drawn, in node units after scaling and fitting.
    Insets getDrawnCaps() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    const char* kindName() const override { return "NinePatchSprite"; }

protected:
    NinePatchSprite() = default;

private:
    RefPtr<Texture> m_texture;
    Insets m_insets;
    float m_capScale = 1.0f;
};

} // namespace engine
