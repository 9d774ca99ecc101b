#pragma once

#include "widgets/TextLabel.h"

#include <cmath>

// One line: a text too long for its room gets a smaller font, never a second line.
inline void fitOneLine(TextLabel* label, float fontSize, float room) {
    engine::Label* inner = label ? label->getInnerLabel() : nullptr;
    if (!inner) return;
    inner->setFontSize(fontSize);
    float width = inner->getTextSize().width;
    // Glyph widths do not scale exactly with the size: step down until it fits.
    if (width > room && width > 0) {
        for (float size = std::floor(fontSize * room / width); size >= 4; --size) {
            inner->setFontSize(size);
            if (inner->getTextSize().width <= room) break;
        }
    }
    // The label takes its text's size, so that its anchor (a right-aligned address)
    // still places the text itself.
    engine::Size fitted = inner->getContentSize();
    label->setContentSize(fitted);
    label->setSize(fitted);
}
