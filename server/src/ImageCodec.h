#pragma once

#include "Canvas.h"

#include <optional>
#include <string>
#include <string_view>

namespace server {

// JPEG and PNG through libjpeg and libpng. Uploads are decoded in full (at reduced scale
// for JPEG) so that a truncated or disguised file is refused before anything is stored.
class ImageCodec {
public:
    struct Info {
        std::string mime; // "image/jpeg" or "image/png"
        std::string extension; // "jpg" or "png"
        int width = 0;
        int height = 0;
    };
    static constexpr int maxSide = 12000;

    // Checks the bytes are a whole JPEG or PNG picture of a sane size.
    static std::optional<Info> probe(std::string_view bytes);
    // Full decode to RGB; maxSideHint lets JPEG decode at a reduced scale.
    static std::optional<Canvas> decode(std::string_view bytes, int maxSideHint = 0);
    static std::string encodePng(const Canvas& canvas);
    static std::string encodeJpeg(const Canvas& canvas, int quality);
};

} // namespace server
