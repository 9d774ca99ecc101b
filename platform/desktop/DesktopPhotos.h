#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Photos users bring to the desktop: the picker's file and a file dropped onto the window. The
// platform layer hands every picture over as an upright JPEG; this side does the decoding of
// what Java cannot read (HEIC/HEIF, WebP), the EXIF turn, and 16-bit and CMYK pictures.
namespace DesktopPhotos {

// The picture as an upright RGB JPEG: an upright RGB JPEG keeps its bytes. None when the data
// is not a photo in one of the formats.
std::optional<std::vector<std::uint8_t>> uprightJpeg(const std::vector<std::uint8_t>& data);

// What the user is told when `path` is not a photo the app can use.
std::string refusal(const std::string& path);

// Lets the platform layer's picker call uprightJpeg (after the JVM has started). The error text, or "".
std::string registerWithPlatform();

// A file dropped onto the window: on a screen that takes a photo it is picked as if chosen in
// the picker; a file that is not a usable photo gets a message naming it and the formats.
// The error text (nothing taken), or "".
std::string dropped(const std::string& path);

} // namespace DesktopPhotos
