#pragma once

#include "scenes/photobook/PBAsset.h"

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

#include <string>

class PBImageAsset : public PBAsset {
public:
    PBImageAsset(PBImageType imageType, int index, int listIndex);

    // "PhotobookAsset_<event>_VQ_7_Small.jpg": the downscaled copy in the writable folder.
    static std::string filenameFor(const std::string& eventID, PBImageType imageType, int index);
    // Square, portrait or landscape by the picture's size.
    static PBAssetShape shapeFor(float width, float height);
    // A card, photo or action-camera image (the kinds a cover's main frame shows).
    bool isEventImage() const { return imageType != kImageType_Custom; }

    PBImageType imageType;
    PBAssetShape shape = kAssetShape_Unknown;
    std::string filename;
    engine::RefPtr<engine::Texture> texture;
    std::string imageURL; // custom images: where the service fetches the picture
};
