#pragma once

#include "scenes/photobook/PhotobookTypes.h"

#include "engine/math/Geometry.h"

#include <vector>

// The frames of one page layout for a page size: container i holds the page's i-th asset.
// Origin at the page's bottom-left corner, y upward.
class PBPageLayoutParams {
public:
    PBPageLayoutParams(PBPageLayout layout, engine::Size pageSize);

    PBPageLayout layout;
    int numContainers = 0;
    std::vector<engine::Vec2> positions; // container centres
    std::vector<engine::Size> sizes;

    // Scale that fits an item of itemSize into container i, the container shrunk by inset in
    // each dimension (the item is centred on the container's centre).
    float fitScale(int i, engine::Size itemSize, float inset) const;
    static float fitScale(engine::Size container, engine::Size itemSize, float inset);

private:
    void initializeContainers(int n);
};
