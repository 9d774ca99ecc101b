#pragma once

#include "scenes/photobook/PBAsset.h"

#include "engine/math/Geometry.h"

#include <string>

class PBLabelAsset : public PBAsset {
public:
    PBLabelAsset(int index, int listIndex) : PBAsset(kAssetType_Label, index, listIndex) {}

    std::string text;
    std::string fontFile; // drawn on screen with this file
    std::string fontName; // written to the document
    int fontSize = 12;    // preview points
    engine::Color4B color{255, 255, 255, 255};
};
