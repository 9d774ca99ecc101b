#pragma once

#include "engine/math/Geometry.h"

#include <functional>
#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine
class Button;
class ReorderList;

// Small node helpers the editor's parts share.
class PhotobookNodes {
public:
    // A node's box in world coordinates.
    static engine::Rect worldBox(const engine::Node* node);
    // Takes every entry out of a list.
    static void removeAllEntries(ReorderList* list);
    // A sprite of the texture stretched to size; null when the texture or parent is missing.
    static engine::Sprite* stretchedSprite(engine::Node* parent, const std::string& texture,
                                           engine::Vec2 position, engine::Size size, engine::Vec2 anchor);
    // A close button in a panel's top-right corner.
    static Button* addCloseButton(engine::Node* panel, engine::Size panelSize, float side,
                                  const std::function<void()>& action);
};
