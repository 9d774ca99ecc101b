#include "scenes/photobook/PhotobookImages.h"

#include "frame/Globals.h"
#include "utils/Utils.h"

#include "engine/io/FileUtils.h"

namespace {

// The event image cache's file names.
std::string slideFile(const PBImageAsset& asset, bool thumbnail) {
    std::int32_t position = asset.index;
    std::int32_t serverIndex = Globals::getNextImageIndex(position);
    if (serverIndex <= 0 || position != asset.index) return "";
    return "Slideshow_" + Globals::getEventID() + (thumbnail ? "_tbn_" : "_full_") + std::to_string(serverIndex) +
           ".jpg";
}

std::string galleryFile(const PBImageAsset& asset, bool thumbnail) {
    return "UploadGallery_" + Globals::getEventID() + "_" + std::to_string(asset.index + 1) +
           (thumbnail ? "_tbn" : "_full") + ".jpg";
}

std::string cacheFile(const PBImageAsset& asset, bool thumbnail) {
    switch (asset.imageType) {
    case kImageType_Quillet: return slideFile(asset, thumbnail);
    case kImageType_Photo: return galleryFile(asset, thumbnail);
    default: return "";
    }
}

std::string existingPath(const std::string& name) {
    if (name.empty()) return "";
    auto& files = engine::FileUtils::getInstance();
    std::string path = files.getWritablePath() + name;
    return files.isFileExist(path) ? path : "";
}

} // namespace

int PhotobookImages::numSlides() { return static_cast<int>(Globals::getInstance()->imageIndices.size()); }

std::vector<int> PhotobookImages::visibleGalleryImageIDs() { return {}; }

engine::RefPtr<engine::Texture> PhotobookImages::thumbnail(const PBImageAsset& asset) {
    std::string path = existingPath(cacheFile(asset, true));
    return path.empty() ? nullptr : Utils::loadTexture(path);
}

std::string PhotobookImages::fullSizePath(const PBImageAsset& asset) { return existingPath(cacheFile(asset, false)); }
