/*
 * Clips a node's children to the shape its stencil draws. The stencil sits in m_stencil and is not
 * added as a child, so enter, exit and visit are passed on to it here by hand. While drawing, the
 * stencil comes first and the children second, between the renderer's begin and end clip calls.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

RefPtr<ClippingNode> ClippingNode::create(Node* stencil) {
    RefPtr<ClippingNode> node(new ClippingNode());
    node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (m_stencil && m_stencil->isRunning()) m_stencil->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (m_stencil && m_running) m_stencil->onExit();
    m_stencil = stencil;
    if (m_stencil && m_running) m_stencil->onEnter();
    markSceneChanged();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (m_stencil && !m_stencil->isRunning()) m_stencil->onEnter();
}

void ClippingNode::onExit() {
    if (m_stencil && m_stencil->isRunning()) m_stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (!m_visible) return;
    if (!m_stencil) {
        // Nothing to clip to: an inverted clip shows everything, a normal one nothing.
        if (m_inverted) Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    // The stencil is placed as a child would be, with this node's world transform as its parent,
    // while Node::visit below takes the untouched parentTransform.
    AffineTransform world = parentTransform.concat(getNodeToParentTransform());
    renderer.setDrawingNode(serial());
    renderer.beginClipStencil(m_inverted, m_alphaThreshold);
    m_stencil->visit(renderer, world, parentDirty);
    renderer.beginClipContent();
    Node::visit(renderer, parentTransform, parentDirty);
    renderer.endClip();
}

} // namespace engine
