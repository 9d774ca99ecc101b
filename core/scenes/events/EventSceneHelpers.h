#pragma once

#include "utils/AssetManager.h"

#include "widgets/TextLabel.h"

#include "engine/scene/Label.h"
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

// Sets a label's text and shrinks its font from `fontSize` until the text fits the label's
// box on as few lines as the box holds (a label keeps the size it was made with otherwise).
inline void setFittedText(TextLabel* label, const std::string& text, float fontSize) {
    if (!label || !label->getInnerLabel()) return;
    engine::Label* inner = label->getInnerLabel();
    const engine::Size box = label->getSize();
    inner->setFontSize(fontSize);
    label->setText(text);
    for (float size = fontSize; size > 6; size -= 1) {
        engine::Size used = inner->getTextSize();
        if (used.width <= box.width && used.height <= box.height) break;
        inner->setFontSize(size - 1);
    }
}

} // namespace events
