/*
 * Stateless helpers for measuring, emptying and filling nodes; the pointers they return are
 * borrowed, not owned by the caller.
 */
#include "scenes/photobook/PhotobookNodes.h"

#include "utils/AssetManager.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"

#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using engine::Rect;
using engine::Size;
using engine::Vec2;

// Converts two opposite corners and sorts them, so a mirrored node still gives a positive size.
// For a rotated node this is only the box between those two corners, not its full bounds.
Rect PhotobookNodes::worldBox(const engine::Node* node) {
    Vec2 a = node->convertToWorldSpace(Vec2(0, 0));
    Size s = node->getContentSize();
    Vec2 b = node->convertToWorldSpace(Vec2(s.width, s.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// Empties the list through its own removal of selected entries, so every entry is marked first.
void PhotobookNodes::removeAllEntries(ReorderList* list) {
    if (!list) return;
    for (ReorderListButton* entry : list->getButtons())
        entry->selected = true;
    list->removeSelectedButtons();
}

engine::Sprite* PhotobookNodes::stretchedSprite(engine::Node* parent, const std::string& texture,
                                                Vec2 position, Size size, Vec2 anchor) {
    engine::Texture* t = AssetManager::getTexture(texture);
    if (!t || !parent) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(t);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    Size s = t->getContentSize();
    // Each axis scales on its own, so proportions may change: a 100 x 50 texture stretched to 200
    // x 200 gets 2 and 4. An empty texture is left unscaled.
    if (s.width > 0 && s.height > 0) sprite->setScale(size.width / s.width, size.height / s.height);
    parent->addChild(sprite.get());
    return sprite.get();
}

Button* PhotobookNodes::addCloseButton(engine::Node* panel, Size panelSize, float side,
                                       const std::function<void()>& action) {
    engine::Texture* texture = AssetManager::getTexture("dm_close.png");
    if (!texture) return nullptr;
    auto close =
        Button::create(panel, Vec2(panelSize.width - 0.6f * side, panelSize.height - 0.6f * side), texture);
    // The floor of 1 keeps a texture of zero width from dividing by zero.
    close->setScale(side / std::max(1.0f, texture->getContentSize().width));
    close->setReleasedCallback([action](IButton*) { action(); });
    return close.get();
}
