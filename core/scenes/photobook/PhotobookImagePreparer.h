#pragma once

#include "engine/base/Ref.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

#include <functional>
#include <string>

namespace engine {
class Node;
}
class PBImageAsset;
class PhotobookModel;

// Makes the downscaled copy of each card and photo of the book, one per frame: from disk if an
// earlier visit made it, else from the cached full-size picture (saved off the main thread),
// else left for the next pass. Passes repeat until every event image has its copy.
class PhotobookImagePreparer {
public:
    // `prepared` hears each image that got its copy. The owner outlives the preparer and guards
    // the saves that finish after it went.
    PhotobookImagePreparer(engine::Node* owner, PhotobookModel& book, float maxProcessedDimension,
                           std::function<void(PBImageAsset*)> prepared);

    // One step, unless every copy is made or one is being saved.
    void update();

    void processFullsizeImage();
    std::string nextProcessImageFilename() const;
    void setProcessedTexture(engine::Texture* texture);
    void finishedSavingImage(const std::string& fullPath);
    void incrementProcessingIndex();

    int processingIndex = 0;
    bool processingDone = false;
    bool savingImage = false;

private:
    engine::WeakPtr<engine::Node> owner;
    PhotobookModel& book;
    float maxProcessedDimension;
    std::function<void(PBImageAsset*)> prepared;
    engine::RefPtr<engine::RenderTexture> processingTarget;
};
