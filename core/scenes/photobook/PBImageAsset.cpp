/*
 * Sets up an image placed in a photobook and derives its small picture's file name from the event,
 * type and index. The event ID is read from Globals once, at construction, so the stored name
 * doesn't follow a later change of event.
 */
#include "scenes/photobook/PBImageAsset.h"

#include "frame/Globals.h"

#include "engine/base/Log.h"

PBImageAsset::PBImageAsset(PBImageType type, int index, int listIndex)
    : PBAsset(kAssetType_Image, index, listIndex), imageType(type) {
    filename = filenameFor(Globals::getInstance()->eventID, type, index);
}

std::string PBImageAsset::filenameFor(const std::string& eventID, PBImageType type, int index) {
    std::string part;
    switch (type) {
    case kImageType_Quillet: part = "_VQ_"; break;
    case kImageType_Photo: part = "_Photo_"; break;
    case kImageType_GoPro: part = "_GoPro_"; break;
    case kImageType_Custom: part = "_Custom_"; break;
    default: ENGINE_LOG_ERROR("Error: Photobook Asset Type [ %i ] not recognized", static_cast<int>(type));
    }
    // An unrecognized type leaves the index out too: event E5 gives PhotobookAsset_E5_Small.jpg.
    if (!part.empty()) part += std::to_string(index);
    return "PhotobookAsset_" + eventID + part + "_Small.jpg";
}

PBAssetShape PBImageAsset::shapeFor(float width, float height) {
    if (width > height) return kAssetShape_Landscape;
    if (width < height) return kAssetShape_Portrait;
    return kAssetShape_Square;
}
