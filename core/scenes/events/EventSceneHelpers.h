#pragma once

#include "utils/AssetManager.h"

#include "widgets/TextLabel.h"

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Sets a label's text at its size; a text that needs more room than the label's box is cut
// after the most characters that fit with "…" behind them, so that nothing is lost unseen.
inline void setTextCutToFit(TextLabel* label, const std::string& text) {
    if (!label || !label->getInnerLabel()) return;
    engine::Label* inner = label->getInnerLabel();
    const engine::Size box = label->getSize();
    auto fits = [&](const std::string& shown) {
        label->setText(shown);
        engine::Size used = inner->getTextSize();
        return used.width <= box.width + 0.5f && used.height <= box.height + 0.5f;
    };
    if (box.width <= 0 || box.height <= 0 || fits(text)) return;
    // Cut only between characters, so that text in any script stays valid.
    std::vector<size_t> ends;
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
    auto cut = [&](size_t count) {
        std::string start = count == 0 ? std::string() : text.substr(0, ends[count - 1]);
        while (!start.empty() && (start.back() == ' ' || start.back() == '\n')) start.pop_back();
        return start + "\u2026";
    };
    size_t low = 0, high = ends.size(); // cut(low) fits or is empty, cut(high) is the whole text
    while (high - low > 1) {
        size_t middle = (low + high) / 2;
        if (fits(cut(middle))) low = middle;
        else high = middle;
    }
    label->setText(cut(low));
}

} // namespace events
