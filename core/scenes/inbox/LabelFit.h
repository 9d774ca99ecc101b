#pragma once

#include "widgets/TextLabel.h"

// One line: a text too long for its room gets a smaller font, never a second line.
inline void fitOneLine(TextLabel* label, float fontSize, float room) {
    engine::Label* inner = label ? label->getInnerLabel() : nullptr;
    if (!inner) return;
    inner->setFontSize(fontSize);
    float width = inner->getTextSize().width;
    if (width > room && width > 0) inner->setFontSize(fontSize * room / width);
}
