/*
 * Keeps a sprite's logical size in step with its texture and scale, and works out the box that
 * touches are tested against. initSprite takes the first size from the sprite's own box; later
 * scaling and texture changes set it again. The accumulated box is summed over the ancestors on
 * each call, so it follows them when they move.
 */
#include "widgets/MySprite.h"

#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

using namespace engine;

RefPtr<MySprite> MySprite::create(Node* parent, Vec2 position, Texture* texture, Vec2 anchor) {
    RefPtr<MySprite> sprite(new MySprite());
    sprite->initSprite(parent, position, texture, anchor);
    return sprite;
}

void MySprite::initSprite(Node* parent, Vec2 position, Texture* texture, Vec2 anchor) {
    if (texture) Sprite::setTexture(texture);
    setAnchorPoint(anchor);
    setPosition(position);
    size = Node::getBoundingBox().size;
    if (parent) parent->addChild(this);
}

namespace {
bool isLayerOrScene(const Node* node) {
    return dynamic_cast<const Layer*>(node) || dynamic_cast<const Scene*>(node) ||
           dynamic_cast<const LayerColor*>(node);
}
} // namespace

Rect MySprite::getBoundingBox() const { return accumulatedBoundingBox(this); }

Rect accumulatedBoundingBox(const Node* node) {
    Rect box = node->Node::getBoundingBox();
    for (const Node* ancestor = node->getParent(); ancestor && !isLayerOrScene(ancestor); ancestor = ancestor->getParent()) {
        Size ancestorSize = ancestor->Node::getBoundingBox().size;
        Vec2 anchor = ancestor->getAnchorPoint();
        // A box at x 10 in a centre-anchored parent at x 100, 40 wide, gets 10 + 100 - 20 = 90.
        box.origin.x += ancestor->getPositionX() - anchor.x * ancestorSize.width;
        box.origin.y += ancestor->getPositionY() - anchor.y * ancestorSize.height;
    }
    return box;
}

// The single-axis and uniform forms end in the two-argument one, which keeps the logical size
// current.
void MySprite::setScaleX(float sx) { setScale(sx, getScaleY()); }
void MySprite::setScaleY(float sy) { setScale(getScaleX(), sy); }
void MySprite::setScale(float s) { setScale(s, s); }

void MySprite::setScale(float sx, float sy) {
    // Starts from the unscaled content size, so setting scale 2 twice on width 100 gives 200, not
    // 400.
    size = Size(getContentSize().width * sx, getContentSize().height * sy);
    Node::setScale(sx, sy);
}

void MySprite::setOpacity(std::uint8_t opacity) {
    Sprite::setOpacity(opacity);
    // A copy, so the loop survives changes to the child list.
    auto children = getChildren();
    for (auto& child : children) child->setOpacity(opacity);
}

void MySprite::setTexture(Texture* texture) {
    Sprite::setTexture(texture);
    if (texture) size = texture->getContentSize();
    // The region starts at the texture's corner: a sprite's place on screen says nothing
    // about which part of its picture it shows.
    setTextureRect(Rect(Vec2(), size));
}
