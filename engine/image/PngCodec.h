#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

#include <cstdint>
#include <vector>

namespace engine {

// libpng behind Image: any PNG colour type and depth in, RGBA8 out; RGBA8 in, PNG out.
// libpng reports errors by longjmp; they end here as error texts.
class PngCodec {
public:
    static bool hasSignature(const std::uint8_t* data, size_t size);
    static Result<Image> decode(const std::uint8_t* data, size_t size);
    static Result<std::vector<std::uint8_t>> encode(const Image& image, bool bottomUp = false);
};

} // namespace engine
