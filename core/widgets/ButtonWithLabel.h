#pragma once

#include "engine/math/Geometry.h"

#include <string>

// One choice of a scroll list. Zero size, colours of (0, 0, 0, 0) mean the list's defaults.
struct ButtonWithLabel {
    int tag = 0;
    engine::Size size;
    engine::Color4B color{0, 0, 0, 0};
    std::string text;
    int fontSize = 0;
    std::string fontName = "Helvetica";
    engine::Color4B fontColor{0, 0, 0, 0};
};

inline ButtonWithLabel LabelItem(int tag, const std::string& text, int fontSize) {
    ButtonWithLabel item;
    item.tag = tag;
    item.text = text;
    item.fontSize = fontSize;
    return item;
}
