#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A filled rectangle of its content size (the whole window by default).
class LayerColor : public Node {
public:
    static RefPtr<LayerColor> create(Color4B color);
    static RefPtr<LayerColor> create(Color4B color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& transform) override;
    const char* kindName() const override { return "LayerColor"; }

protected:
    LayerColor() = default;
};

} // namespace engine
