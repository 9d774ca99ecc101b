#include "scenes/photobook/PhotobookImagePreparer.h"

#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookModel.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

using engine::Size;
using engine::Vec2;

PhotobookImagePreparer::PhotobookImagePreparer(engine::Node* owner, PhotobookModel& book,
                                               float maxProcessedDimension,
                                               std::function<void(PBImageAsset*)> prepared)
    : owner(owner), book(book), maxProcessedDimension(maxProcessedDimension), prepared(std::move(prepared)) {}

void PhotobookImagePreparer::update() {
    if (processingDone || savingImage) return;
    processFullsizeImage();
}

std::string PhotobookImagePreparer::nextProcessImageFilename() const {
    PBAsset* asset = book.assetAtIndex(processingIndex);
    if (!asset || asset->assetType != kAssetType_Image) return "";
    auto* image = static_cast<PBImageAsset*>(asset);
    return image->imageType == kImageType_Custom ? "" : image->filename;
}

void PhotobookImagePreparer::processFullsizeImage() {
    std::string name = nextProcessImageFilename();
    auto* asset = static_cast<PBImageAsset*>(name.empty() ? nullptr : book.assetAtIndex(processingIndex));
    if (asset && !asset->texture) {
        auto& files = engine::FileUtils::getInstance();
        std::string path = files.getWritablePath() + name;
        if (files.isFileExist(path)) {
            if (auto texture = Utils::loadTexture(path)) setProcessedTexture(texture.get());
        } else if (std::string full = PhotobookImages::fullSizePath(*asset); !full.empty()) {
            engine::RefPtr<engine::Texture> picture = Utils::loadTexture(full);
            if (picture) {
                Size s = picture->getContentSize();
                if (s.width > maxProcessedDimension || s.height > maxProcessedDimension) {
                    float scale = maxProcessedDimension / s.width;
                    if (s.height * scale > maxProcessedDimension) scale = maxProcessedDimension / s.height;
                    int width = std::max(1, static_cast<int>(s.width * scale));
                    int height = std::max(1, static_cast<int>(s.height * scale));
                    auto target = engine::RenderTexture::create(width, height);
                    auto sprite = engine::Sprite::createWithTexture(picture.get());
                    sprite->setAnchorPoint(Vec2(0, 0));
                    sprite->setPosition(0, 0);
                    sprite->setScale(scale);
                    target->beginWithClear(engine::Color4F(0, 0, 0, 1));
                    target->draw(sprite.get());
                    target->end();
                    engine::WeakPtr<engine::Node> guard = owner;
                    bool started =
                        target->saveToFile(name, engine::ImageFormat::JPEG, false,
                                           [guard, this](engine::RenderTexture*, const std::string& saved) {
                                               if (guard.get()) finishedSavingImage(saved);
                                           });
                    if (started) {
                        processingTarget = target;
                        savingImage = true;
                        return;
                    }
                    ENGINE_LOG_ERROR("Error: @PhotobookScene::processFullsizeImage() - could not save %s",
                                     name.c_str());
                } else {
                    setProcessedTexture(picture.get());
                }
            }
        }
    }
    incrementProcessingIndex();
}

void PhotobookImagePreparer::finishedSavingImage(const std::string& fullPath) {
    processingTarget = nullptr;
    if (!fullPath.empty()) {
        if (auto texture = Utils::loadTexture(fullPath)) setProcessedTexture(texture.get());
    } else {
        ENGINE_LOG_ERROR("Error: @PhotobookScene::finishedSavingImage() - the downscaled copy was not saved");
    }
    incrementProcessingIndex();
    savingImage = false;
}

void PhotobookImagePreparer::setProcessedTexture(engine::Texture* texture) {
    PBAsset* asset = book.assetAtIndex(processingIndex);
    if (!texture || !asset || asset->assetType != kAssetType_Image) return;
    auto* image = static_cast<PBImageAsset*>(asset);
    image->texture = texture;
    image->shape = PBImageAsset::shapeFor(texture->getContentSize().width, texture->getContentSize().height);
    if (prepared) prepared(image);
}

void PhotobookImagePreparer::incrementProcessingIndex() {
    if (processingIndex < static_cast<int>(book.allAssets.size())) {
        ++processingIndex;
        return;
    }
    processingIndex = 0;
    for (const auto& asset : book.allAssets) {
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<PBImageAsset*>(asset.get());
        if (image->imageType != kImageType_Custom && !image->texture) return;
    }
    processingDone = true;
}
