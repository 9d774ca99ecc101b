#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

#include <cstdint>

namespace engine {

// HEIC/HEIF photos (what phones save) through libheif, RGBA8 out, upright: the file's own
// rotation and mirroring boxes are applied. libheif and its codecs are loaded on the first
// such photo, so an app that never sees one does not map them at start.
class HeifCodec {
public:
    static bool hasSignature(const std::uint8_t* data, size_t size);
    static Result<Image> decode(const std::uint8_t* data, size_t size);
};

} // namespace engine
