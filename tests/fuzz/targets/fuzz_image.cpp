// Picture decoding through the engine on arbitrary bytes: an error or a picture within limits.
#include "engine/image/Image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = engine::Image::decode(data, size);
    if (!decoded.ok()) return 0;
    const engine::Image& image = decoded.value();
    if (image.width <= 0 || image.height <= 0 || image.width > engine::Image::kMaxDimension ||
        image.height > engine::Image::kMaxDimension)
        std::abort();
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) std::abort();
    return 0;
}
