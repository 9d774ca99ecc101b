#pragma once

#include "engine/scene/Node.h"

namespace engine {

// Draws its children only where its stencil node draws (or only where it does not,
// when inverted). With an alpha threshold below 1, texels at or under it leave no mark.
class ClippingNode : public Node {
public:
    static RefPtr<ClippingNode> create(Node* stencil = nullptr);

    void setStencil(Node* stencil);
    Node* getStencil() const { return m_stencil.get(); }
    void setInverted(bool inverted) { m_inverted = inverted; markSceneChanged(); }
    bool isInverted() const { return m_inverted; }
    void setAlphaThreshold(float threshold) { m_alphaThreshold = threshold; markSceneChanged(); }
    float getAlphaThreshold() const { return m_alphaThreshold; }

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) override;
    const char* kindName() const override { return "ClippingNode"; }

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

private:
    RefPtr<Node> m_stencil;
    bool m_inverted = false;
    float m_alphaThreshold = 1.0f;
};

} // namespace engine
