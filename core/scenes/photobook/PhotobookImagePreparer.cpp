/*
 * Walks the book's master list, one frame at a time, and gives each non-custom image a file the
 * cells can show. A frame's update first collects a finished result, then looks for the next image
 * to hand to the worker. The result is matched to its asset only through processingIndex, so the
 * index and the list's order must stay put while an image is in hand. Passes repeat until every
 * such image has a display path.
 */
#include "scenes/photobook/PhotobookImagePreparer.h"

#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookModel.h"
#include "scenes/photobook/PhotobookPictures.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

#include <chrono>
#include <memory>

PhotobookImagePreparer::PhotobookImagePreparer(PhotobookModel& book, float maxProcessedDimension,
                                               std::function<void(PBImageAsset*)> prepared)
    : book(book), maxProcessedDimension(maxProcessedDimension), prepared(std::move(prepared)) {}

// The worker finishes the image in hand before it goes: nothing is written after the editor.
PhotobookImagePreparer::~PhotobookImagePreparer() = default;

void PhotobookImagePreparer::update() {
    if (inHand.valid()) {
        bool ready = inHand.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        // The frame count rises only while the result is not ready; once it reaches the limit,
        // get() below blocks until the worker is done.
        if (!ready && ++framesInHand < kPatienceFrames) return;
        // get() also leaves the future invalid, so the next frame does not take the same result
        // twice.
        finishedSavingImage(inHand.get());
    }
    if (!processingDone && !savingImage) processFullsizeImage();
}

std::string PhotobookImagePreparer::nextProcessImageFilename() const {
    PBAsset* asset = book.assetAtIndex(processingIndex);
    if (!asset || asset->assetType != kAssetType_Image) return "";
    auto* image = static_cast<PBImageAsset*>(asset);
    return image->imageType == kImageType_Custom ? "" : image->filename;
}

void PhotobookImagePreparer::processFullsizeImage() {
    while (!processingDone) {
        std::string name = nextProcessImageFilename();
        PBAsset* asset = name.empty() ? nullptr : book.assetAtIndex(processingIndex);
        // Images prepared in an earlier pass are skipped, so a repeated pass costs only the
        // lookups.
        if (asset && !displayPaths.count(asset)) {
            auto& files = engine::FileUtils::getInstance();
            std::string copy = files.getWritablePath() + name;
            // An existing copy leaves this empty, which spares the search for the full-size
            // picture.
            std::string full = files.isFileExist(copy)
                                   ? ""
                                   : PhotobookImages::fullSizePath(*static_cast<PBImageAsset*>(asset));
            if (!full.empty() || files.isFileExist(copy)) {
                // The task captures its own copies of the paths and the limit, so the worker never
                // reads the book. It is held by a shared pointer because a packaged_task can only
                // be moved, while the posted lambda stays copyable.
                auto task = std::make_shared<std::packaged_task<Outcome()>>(
                    [copy, full, max = maxProcessedDimension] { return prepare(copy, full, max); });
                inHand = task->get_future();
                framesInHand = 0;
                savingImage = true;
                worker.post([task] { (*task)(); });
                return;
            }
        }
        incrementProcessingIndex();
        if (processingIndex == 0) return; // a pass ended: the next one starts on the next frame
    }
}

void PhotobookImagePreparer::finishedSavingImage(const Outcome& outcome) {
    savingImage = false;
    PBAsset* asset = book.assetAtIndex(processingIndex);
    if (outcome.ok && asset && asset->assetType == kAssetType_Image) {
        auto* image = static_cast<PBImageAsset*>(asset);
        image->shape =
            PBImageAsset::shapeFor(static_cast<float>(outcome.width), static_cast<float>(outcome.height));
        displayPaths[asset] = outcome.displayPath;
        if (prepared) prepared(image);
    } else if (!outcome.ok) {
        ENGINE_LOG_ERROR("Error: @PhotobookScene::finishedSavingImage() - no downscaled copy of %s",
                         nextProcessImageFilename().c_str());
    }
    // A failed image is passed over too; having no display path, it comes up again in the next
    // pass.
    incrementProcessingIndex();
}

void PhotobookImagePreparer::incrementProcessingIndex() {
    // The index also stops one past the end before wrapping: three assets give 0, 1, 2, 3, then 0.
    // Only the wrap checks whether everything is prepared, and an empty list is done at once.
    if (processingIndex < static_cast<int>(book.allAssets.size())) {
        ++processingIndex;
        return;
    }
    processingIndex = 0;
    for (const auto& asset : book.allAssets) {
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<PBImageAsset*>(asset.get());
        if (image->imageType != kImageType_Custom && !displayPaths.count(image)) return;
    }
    processingDone = true;
}

std::string PhotobookImagePreparer::displayPath(const PBImageAsset* image) const {
    auto found = displayPaths.find(image);
    return found == displayPaths.end() ? "" : found->second;
}

PhotobookImagePreparer::Outcome PhotobookImagePreparer::prepare(const std::string& copyPath,
                                                                const std::string& fullPath,
                                                                float maxDimension) {
    Outcome outcome;
    // A copy from an earlier visit: its size is all that is needed now.
    if (auto size = PhotobookPictures::sizeOf(copyPath)) {
        outcome.ok = true;
        outcome.width = size->width;
        outcome.height = size->height;
        outcome.displayPath = copyPath;
        return outcome;
    }
    auto copy = PhotobookPictures::makeCopy(fullPath, copyPath, maxDimension);
    if (!copy) return outcome;
    outcome.ok = true;
    outcome.width = copy->width;
    outcome.height = copy->height;
    outcome.displayPath = copy->saved ? copyPath : fullPath;
    return outcome;
}
