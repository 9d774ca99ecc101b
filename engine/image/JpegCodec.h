#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

#include <cstdint>
#include <vector>

namespace engine {

// TurboJPEG behind Image: colour, grayscale and CMYK JPEGs in, RGBA8 out; RGBA8 in
// (alpha dropped), baseline 4:2:0 JPEG out. TurboJPEG reports errors, it never exits.
class JpegCodec {
public:
    static bool hasSignature(const std::uint8_t* data, size_t size);
    static Result<Image> decode(const std::uint8_t* data, size_t size);
    static Result<ImageHeader> readHeader(const std::uint8_t* data, size_t size);
    // Decodes at the smallest DCT scale whose size covers minWidth x minHeight (1 when
    // nothing smaller does); the source size goes to sourceWidth/sourceHeight.
    static Result<Image> decodeScaled(const std::uint8_t* data, size_t size, int minWidth, int minHeight,
                                      int* sourceWidth, int* sourceHeight);
    static Result<std::vector<std::uint8_t>> encode(const Image& image, int quality, bool bottomUp = false);
};

} // namespace engine
