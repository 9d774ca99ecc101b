#pragma once

#include "engine/image/Image.h"

#include <string>
#include <vector>

// One picture showing every generated picture as a thumbnail on a checkerboard (so that
// white and transparent parts show) with its file name and size underneath.
class ContactSheet {
public:
    static constexpr int kThumbnailWidth = 188;
    static constexpr int kThumbnailHeight = 118;

    // `thumbnail` fits into kThumbnailWidth x kThumbnailHeight; width and height are the picture's.
    void add(const std::string& name, int width, int height, engine::Image thumbnail);
    engine::Image render() const;

private:
    struct Entry {
        std::string name;
        int width, height;
        engine::Image thumbnail;
    };
    std::vector<Entry> m_entries;
};
