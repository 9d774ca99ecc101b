#pragma once

#include "engine/image/Image.h"

#include <cstdint>
#include <cstddef>

namespace engine {

// The EXIF orientation tag (0x0112 of IFD0): phones store sideways shots with it instead of
// turning the pixels. Values 1..8 as EXIF defines them; 1 when absent or unreadable.
namespace ExifOrientation {
// From a JPEG's APP1 "Exif" segment.
int fromJpeg(const std::uint8_t* data, size_t size);
// From an EXIF block: a TIFF header, optionally after "Exif\0\0" (WebP and HEIF carry it so).
int fromExif(const std::uint8_t* data, size_t size);
// Turns and mirrors the pixels so that an image stored with `orientation` shows upright.
void apply(Image& image, int orientation);
} // namespace ExifOrientation

} // namespace engine
