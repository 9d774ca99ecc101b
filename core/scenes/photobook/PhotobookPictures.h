#pragma once

#include "engine/image/Image.h"

#include <optional>
#include <string>

// The picture work behind the editor's downscaled copies, on plain files and pixels (any thread).
class PhotobookPictures {
public:
    struct Copy {
        int width = 0, height = 0; // of the copy, or of the picture when it needed none
        bool saved = false;        // false: the picture already fits and is used as it is
    };

    // The size a PNG or JPEG file's header gives; none when it cannot be read.
    static std::optional<engine::ImageHeader> sizeOf(const std::string& path);
    // The size of the copy of a width x height picture: scaled to fit maxDimension both ways.
    static engine::ImageHeader copySize(int width, int height, float maxDimension);
    // Writes the JPEG copy of the picture at fullPath to copyPath when the picture is larger
    // than maxDimension either way, decoding it no larger than the copy needs. None when the
    // picture cannot be read or the copy cannot be written.
    static std::optional<Copy> makeCopy(const std::string& fullPath, const std::string& copyPath,
                                        float maxDimension);
    // The image reduced to width x height, each pixel the average of the source area it covers.
    static engine::Image resize(const engine::Image& source, int width, int height);
};
