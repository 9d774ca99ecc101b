#pragma once

#include "engine/base/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat { PNG, JPEG };
// How the rows of a pixel buffer are stored: GL read-backs come bottom row first.
enum class RowOrder { TopDown, BottomUp };

// What an image file's header says, read without decoding the pixels.
struct ImageHeader {
    int width = 0;
    int height = 0;
};

// Decoded pixels, RGBA 8 bits per channel, rows top to bottom, straight (not premultiplied) alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4
    // Every alpha is 255 (set by the decoders for JPEG and PNG without alpha; whoever
    // writes alpha into the pixels clears it). Opaque images upload without premultiplying.
    bool opaque = false;

    static constexpr int kMaxDimension = 16384;

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* pixel(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }

    // PNG or JPEG, told apart by their signatures. Refuses images over kMaxDimension.
    static Result<Image> decode(const std::uint8_t* data, size_t size);
    static Result<Image> decode(const std::vector<std::uint8_t>& data) { return decode(data.data(), data.size()); }
    static Result<Image> loadFile(const std::string& path);

    // A photo a user brings: JPEG, PNG, HEIC/HEIF or WebP (kPhotoFormats), turned upright by
    // its orientation (the EXIF tag of a JPEG or WebP, the rotation boxes of a HEIF file).
    static Result<Image> decodePhoto(const std::uint8_t* data, size_t size);
    // Whether the data starts like one of those formats.
    static bool isPhoto(const std::uint8_t* data, size_t size);
    static constexpr const char* kPhotoFormats = "JPEG, PNG, HEIC/HEIF or WebP";
    // PNG or JPEG header only: fails for other data and for sizes decode() would refuse.
    static Result<ImageHeader> readHeader(const std::uint8_t* data, size_t size);
    // For pictures drawn much smaller than they are: a JPEG is decoded with its DCT scaled
    // down to the smallest of 1/8 .. 1 whose result still covers minWidth x minHeight (the
    // whole stream is still checked); PNG decodes whole. `sourceWidth`/`sourceHeight`, when
    // given, receive the picture's own size.
    static Result<Image> decodeAtLeast(const std::uint8_t* data, size_t size, int minWidth, int minHeight,
                                       int* sourceWidth = nullptr, int* sourceHeight = nullptr);

    // JPEG drops alpha (composited over nothing: the colour channels are kept as they are).
    // With RowOrder::BottomUp the buffer's first row is the picture's bottom row.
    Result<std::vector<std::uint8_t>> encode(ImageFormat format, int jpegQuality = 90,
                                             RowOrder order = RowOrder::TopDown) const;
    // Atomic: writes a temporary file and renames it.
    Status saveFile(const std::string& path, ImageFormat format, int jpegQuality = 90,
                    RowOrder order = RowOrder::TopDown) const;

    void flipVertically();
};

} // namespace engine
