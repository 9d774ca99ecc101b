#pragma once

#include "scenes/photobook/PhotobookTypes.h"

// One thing placed in a photobook: an image or a label. The editor's master list owns every
// asset; pages only point at them.
class PBAsset {
public:
    virtual ~PBAsset() = default;

    PBAssetType assetType = kAssetType_Image;
    // Cards: position in the event's slide list; photos: the gallery number minus 1; custom
    // images and labels: the value given at creation.
    int index = 0;
    // Position in the editor's master list.
    int listIndex = 0;

protected:
    PBAsset(PBAssetType type, int index, int listIndex) : assetType(type), index(index), listIndex(listIndex) {}
};
