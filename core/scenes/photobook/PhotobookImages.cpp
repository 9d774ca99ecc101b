/*
 * Finds the picture behind a photobook image among the slides and gallery uploads that
 * SlideshowManager holds. A card is looked up by its slide position, while a photo carries a
 * gallery number that galleryPosition must first turn into a list position. A picture that can't
 * be found gives null or an empty path, as do the image types other than cards and photos.
 */
#include "scenes/photobook/PhotobookImages.h"

#include "frame/Globals.h"
#include "media/SlideshowManager.h"

#include "engine/io/FileUtils.h"

namespace {

// Position of a photo in the gallery list, or -1.
int galleryPosition(const PBImageAsset& asset) {
    // Searched by ID because positions and numbers can differ: with IDs 1, 2 and 4, index 3 looks
    // for ID 4 and finds it at position 2.
    const std::vector<UploadGalleryImage>* gallery = SlideshowManager::uploadGalleryList();
    if (!gallery) return -1;
    for (size_t i = 0; i < gallery->size(); ++i)
        if ((*gallery)[i].imageID == asset.index + 1) return static_cast<int>(i);
    return -1;
}

std::string existing(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance().isFileExist(path) ? path : "";
}

} // namespace

int PhotobookImages::numSlides() { return SlideshowManager::getNumSlides(); }

std::vector<int> PhotobookImages::visibleGalleryImageIDs() {
    std::vector<int> ids;
    if (const std::vector<UploadGalleryImage>* gallery = SlideshowManager::uploadGalleryList())
        for (const UploadGalleryImage& image : *gallery)
            if (!image.hidden) ids.push_back(image.imageID);
    return ids;
}

engine::RefPtr<engine::Texture> PhotobookImages::thumbnail(const PBImageAsset& asset) {
    switch (asset.imageType) {
    case kImageType_Quillet: return SlideshowManager::getSlideAtIndex(asset.index, true);
    case kImageType_Photo: {
        int position = galleryPosition(asset);
        return position < 0 ? nullptr : SlideshowManager::getUploadTexture(position, ImageType::Thumbnail);
    }
    default: return nullptr;
    }
}

std::string PhotobookImages::fullSizePath(const PBImageAsset& asset) {
    SlideshowManager* slideshow = SlideshowManager::getInstance();
    switch (asset.imageType) {
    case kImageType_Quillet: {
        // Checked before the position is used to ask for the server index.
        if (asset.index < 0 || asset.index >= SlideshowManager::getNumSlides()) return "";
        std::int32_t position = asset.index;
        std::int32_t serverIndex = Globals::getNextImageIndex(position);
        // A server index of 0 or less counts as no picture.
        return serverIndex > 0 ? existing(slideshow->getSlideFilename(serverIndex, false, true)) : "";
    }
    case kImageType_Photo: {
        int position = galleryPosition(asset);
        return position < 0 ? "" : existing(slideshow->getUploadFilename(position, ImageType::Full, true));
    }
    default: return "";
    }
}
