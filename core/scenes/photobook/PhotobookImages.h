#pragma once

#include "scenes/photobook/PBImageAsset.h"

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

#include <string>
#include <vector>

// Where the editor finds the current event's pictures: the event image cache and its files.
class PhotobookImages {
public:
    // Number of the event's cards, in slideshow order.
    static int numSlides();
    // Gallery numbers (from 1) of the photos that are not hidden, in gallery order.
    static std::vector<int> visibleGalleryImageIDs();
    // The cache's square thumbnail of a card or photo, or null.
    static engine::RefPtr<engine::Texture> thumbnail(const PBImageAsset& asset);
    // Full path of the full-size picture of a card or photo; "" when it is not on disk.
    static std::string fullSizePath(const PBImageAsset& asset);
};
