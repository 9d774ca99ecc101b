#pragma once

#include "frame/AssetManager.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <string>

namespace events {

// The catalogue number of a texture name (0, "no label", when it is not catalogued).
inline TextureID textureIDOf(const std::string& name) {
    const auto& names = AssetManager::textureNames;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<TextureID>(it - names.begin());
}

// Scales a node uniformly so that its texture-sized content is `height` high.
inline void scaleToHeight(engine::Node* node, float height) {
    float h = node->getContentSize().height;
    if (h > 0) node->setScale(height / h);
}

inline void scaleToWidth(engine::Node* node, float width) {
    float w = node->getContentSize().width;
    if (w > 0) node->setScale(width / w);
}

} // namespace events
