#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

#include <cstdint>

namespace engine {

// Still WebP pictures through libwebp, RGBA8 out. `exifOrientation` receives the orientation
// of the file's EXIF chunk (1 without one); the pixels are returned as stored.
class WebpCodec {
public:
    static bool hasSignature(const std::uint8_t* data, size_t size);
    static Result<Image> decode(const std::uint8_t* data, size_t size, int* exifOrientation = nullptr);
};

} // namespace engine
