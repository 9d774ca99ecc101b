#pragma once

#include "Painter.h"

#include <functional>
#include <string>

// One picture to draw: its file name (the extension picks PNG or JPEG), its size, how much
// to oversample, the colour it starts from and what to draw.
struct AssetJob {
    std::string name;
    int width = 0;
    int height = 0;
    int supersample = 3;
    engine::Color4F clear = engine::Color4F(0, 0, 0, 0);
    std::function<void(Painter&)> draw;

    bool isJpeg() const { return name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0; }
};
