#pragma once

#include "scenes/photobook/PBPageLayoutParams.h"

#include "engine/math/Geometry.h"

#include <map>
#include <memory>

// The editor's sizes, fixed for a screen size: the preview page, the layouts' frames at that
// size, the tray's top edge and the pages list's rectangle.
struct PhotobookGeometry {
    PhotobookGeometry(float screenWidth, float screenHeight);

    const PBPageLayoutParams* params(PBPageLayout layout) const;

    std::map<PBPageLayout, std::unique_ptr<PBPageLayoutParams>> layoutParams;
    float pageHeight = 0;
    float pageWidth = 0;
    float borderInset = 0;
    float maxProcessedDimension = 0; // the larger side of the single image's frame
    float printScaleHard = 0;
    float printScaleSoft = 0;
    float toolboxTop = 0;
    engine::Rect pageArea;
};
