/*
 * Least-recently-used cache in which each texture sits in its asset and the list records only the
 * order of use.
 */
#include "scenes/photobook/PhotobookCellTextures.h"

#include "scenes/photobook/PBImageAsset.h"
#include "utils/Utils.h"

#include <algorithm>

// Writes to every listed asset, so the assets must outlive this object.
PhotobookCellTextures::~PhotobookCellTextures() {
    for (PBImageAsset* image : recent)
        image->texture = nullptr;
}

engine::Texture* PhotobookCellTextures::textureFor(PBImageAsset* image, const std::string& path) {
    if (!image) return nullptr;
    auto known = std::find(recent.begin(), recent.end(), image);
    if (known != recent.end()) {
        // Relinks the node without copying; known stays valid.
        recent.splice(recent.begin(), recent, known);
        return image->texture.get();
    }
    if (path.empty()) return nullptr;
    engine::RefPtr<engine::Texture> texture = Utils::loadTexture(path);
    if (!texture) return nullptr;
    image->texture = texture;
    recent.push_front(image);
    // With capacity 2 and B, A listed, loading C gives C, B, A, and A loses its texture.
    while (recent.size() > capacity) {
        recent.back()->texture = nullptr;
        recent.pop_back();
    }
    return image->texture.get();
}
