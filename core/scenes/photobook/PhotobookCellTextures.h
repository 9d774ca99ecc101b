#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace engine {
class Texture;
}
class PBImageAsset;

// The textures the page cells show for the event's images, loaded from their prepared files
// when a cell first needs them and kept only for the most recently shown ones: the pages in
// view and a few before, not the whole book. An image whose texture was let go shows again
// from its file.
class PhotobookCellTextures {
public:
    explicit PhotobookCellTextures(size_t capacity) : capacity(capacity) {}
    ~PhotobookCellTextures();
    PhotobookCellTextures(const PhotobookCellTextures&) = delete;
    PhotobookCellTextures& operator=(const PhotobookCellTextures&) = delete;

    // The image's texture (kept in the asset), loaded from `path` when it has none; null when
    // the path is "" or does not load.
    engine::Texture* textureFor(PBImageAsset* image, const std::string& path);
    size_t size() const { return recent.size(); }

private:
    size_t capacity;
    std::list<PBImageAsset*> recent; // most recently shown first
};
