#pragma once

#include "scenes/photobook/PhotobookTypes.h"

#include <vector>

class PBAsset;

// One page of the book. The assets belong to the editor's master list; a cover's main image
// is always at position 0.
struct PBPage {
    explicit PBPage(PBPageType type, PBPageLayout layout = kPageLayout_None) : type(type), layout(layout) {}

    PBPageType type;
    PBPageLayout layout;
    std::vector<PBAsset*> assets;
};
