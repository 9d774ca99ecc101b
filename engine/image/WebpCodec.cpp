/*
 * Checks and decodes a WebP file held in memory, rejecting it step by step before a pixel buffer
 * is allocated: signature, bitstream header, animation, dimensions. libwebp then writes straight
 * into the image's own buffer, and a separate walk over the RIFF chunks finds the EXIF
 * orientation.
 */
#include "engine/image/WebpCodec.h"

#include "engine/base/FrameProfile.h"

#include "engine/image/ExifOrientation.h"

#include <webp/decode.h>

#include <cstring>
#include <string>

namespace engine {

namespace {
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The orientation in the RIFF container's "EXIF" chunk (extended files only).
int orientationOf(const std::uint8_t* data, size_t size) {
    // Chunks start after the 12 bytes of "RIFF", file size and "WEBP".
    size_t pos = 12;
    while (pos + 8 <= size) {
        std::uint32_t length = le32(data + pos + 4);
        // A chunk claiming more than the bytes left ends the walk, so fromExif gets only a length
        // that lies within the data.
        if (length > size - pos - 8) break;
        if (std::memcmp(data + pos, "EXIF", 4) == 0) return ExifOrientation::fromExif(data + pos + 8, length);
        pos += 8 + length + (length & 1); // chunks are padded to even sizes
    }
    return 1;
}
} // namespace

bool WebpCodec::hasSignature(const std::uint8_t* data, size_t size) {
    return data && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

Result<Image> WebpCodec::decode(const std::uint8_t* data, size_t size, int* exifOrientation) {
    FrameProfile::noteDecoded();
    using R = Result<Image>;
    if (!hasSignature(data, size)) return R::failure("WebP: not a WebP file");
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return R::failure("WebP: damaged or truncated data");
    if (features.has_animation) return R::failure("WebP: an animation, not a still picture");
    int w = features.width, h = features.height;
    if (w <= 0 || h <= 0) return R::failure("WebP: image has no pixels");
    if (w > Image::kMaxDimension || h > Image::kMaxDimension)
        return R::failure("WebP: image is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than " +
                          std::to_string(Image::kMaxDimension) + " pixels");
    Image image;
    try {
        image.pixels.resize(static_cast<size_t>(w) * h * 4);
    } catch (const std::bad_alloc&) {
        return R::failure("WebP: not enough memory");
    }
    // The stride is w * 4, without row padding; libwebp returns null when the data is bad or the
    // buffer too small.
    if (!WebPDecodeRGBAInto(data, size, image.pixels.data(), image.pixels.size(), w * 4))
        return R::failure("WebP: damaged or truncated data");
    image.width = w;
    image.height = h;
    image.opaque = !features.has_alpha;
    // Reached on success only: after a failure the caller's value is unchanged.
    if (exifOrientation) *exifOrientation = orientationOf(data, size);
    return image;
}

} // namespace engine
