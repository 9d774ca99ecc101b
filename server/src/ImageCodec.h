#pragma once

#include "Canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// JPEG and PNG through libjpeg and libpng. Uploads are read through to the end (JPEG at
// reduced scale, PNG one row at a time) so that a truncated or disguised file is refused
// before anything is stored. A picture over the pixel budget is refused from its header,
// and decodes that need much memory take turns, so memory stays bounded whatever arrives.
class ImageCodec {
public:
    struct Info {
        std::string mime; // "image/jpeg" or "image/png"
        std::string extension; // "jpg" or "png"
        int width = 0;
        int height = 0;
    };
    static constexpr int maxSide = 12000;
    static constexpr std::int64_t maxPixels = 40'000'000;

    enum class Refusal { None, NotAPicture, TooLarge };
    // Checks the bytes are a whole JPEG or PNG picture within the budget; why says why not.
    // client: whose share of the decode memory a large check takes.
    static std::optional<Info> probe(std::string_view bytes, Refusal* why = nullptr, const std::string& client = {});
    // Decode to RGB; with maxSideHint the result may be reduced to about that size
    // (never below it), which JPEG and PNG both do while decoding. client: as for probe().
    static std::optional<Canvas> decode(std::string_view bytes, int maxSideHint = 0, const std::string& client = {});
    static std::string encodePng(const Canvas& canvas);
    static std::string encodeJpeg(const Canvas& canvas, int quality);
};

} // namespace server
