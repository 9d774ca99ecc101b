/*
 * Picks a codec by the signature of the data and wraps decoding, header reading, encoding and file
 * access around it. User photos take a path of their own that accepts more formats and turns the
 * result upright, while plain decoding takes PNG and JPEG and ignores orientation. Codec errors
 * pass through one helper that logs them and returns the same text, so callers that add to an
 * error, such as loading from a file, do not log it again.
 */
#include "engine/image/Image.h"

#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/image/ExifOrientation.h"
#include "engine/image/HeifCodec.h"
#include "engine/image/JpegCodec.h"
#include "engine/image/PngCodec.h"
#include "engine/image/WebpCodec.h"
#include "engine/io/FileUtils.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// T appears only in the return type and cannot be deduced, so callers name it: failed<Image>(...).
template <typename T> Result<T> failed(const char* operation, const std::string& what) {
    std::string text = std::string("Image::") + operation + " - " + what;
    Log::printf(LogLevel::Error, "Error: @%s", text.c_str());
    return Result<T>::failure(text);
}

} // namespace

Result<Image> Image::decode(const std::uint8_t* data, size_t size) {
    if (!data || size == 0) return failed<Image>("decode()", "empty data");
    // A placeholder that one of the branches below replaces.
    Result<Image> result = Image();
    if (PngCodec::hasSignature(data, size))
        result = PngCodec::decode(data, size);
    else if (JpegCodec::hasSignature(data, size))
        result = JpegCodec::decode(data, size);
    else
        return failed<Image>("decode()", "unknown image format (neither PNG nor JPEG)");
    if (!result) return failed<Image>("decode()", result.error());
    return result;
}

// Tests the same four signatures as decodePhoto, and the two must stay in step: a format added to
// one only would be announced but refused, or the reverse.
bool Image::isPhoto(const std::uint8_t* data, size_t size) {
    return JpegCodec::hasSignature(data, size) || PngCodec::hasSignature(data, size) ||
           HeifCodec::hasSignature(data, size) || WebpCodec::hasSignature(data, size);
}

Result<Image> Image::decodePhoto(const std::uint8_t* data, size_t size) {
    if (!data || size == 0) return failed<Image>("decodePhoto()", "empty data");
    Result<Image> result = Image();
    // 1 means upright. It stays so for PNG, and for HEIF on purpose.
    int orientation = 1;
    if (JpegCodec::hasSignature(data, size)) {
        result = JpegCodec::decode(data, size);
        // The JPEG decoder leaves the pixels as stored, so the tag is read separately from the
        // same bytes.
        orientation = ExifOrientation::fromJpeg(data, size);
    } else if (PngCodec::hasSignature(data, size)) {
        result = PngCodec::decode(data, size);
    } else if (HeifCodec::hasSignature(data, size)) {
        // Turned by libheif: phones write the same turn into the EXIF tag, which must not count twice.
        result = HeifCodec::decode(data, size);
    } else if (WebpCodec::hasSignature(data, size)) {
        result = WebpCodec::decode(data, size, &orientation);
    } else {
        return failed<Image>("decodePhoto()", std::string("not a photo in ") + kPhotoFormats);
    }
    if (!result) return failed<Image>("decodePhoto()", result.error());
    // Must come after the error test, since it dereferences the result. Orientations 5 to 8 swap
    // width and height, so callers should take the size from the returned image and not from the
    // file's header.
    ExifOrientation::apply(*result, orientation);
    return result;
}

// Unlike the decoders here, this returns its failures without logging them.
Result<ImageHeader> Image::readHeader(const std::uint8_t* data, size_t size) {
    using R = Result<ImageHeader>;
    R header = ImageHeader();
    if (PngCodec::hasSignature(data, size)) {
        // Signature (8), chunk length (4), "IHDR" (4), then width and height, big-endian.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return R::failure("PNG: no image header");
        auto read = [&](size_t at) {
            std::uint32_t v = (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) |
                              (std::uint32_t(data[at + 2]) << 8) | std::uint32_t(data[at + 3]);
            // Anything over the limit becomes 16385, which fits an int and is refused below. Cast
            // directly, 0xFFFFFFFF would turn into -1 and be reported as an image without pixels.
            // The error text therefore shows 16385 for such a side, not the real number.
            return v > std::uint32_t(kMaxDimension) ? kMaxDimension + 1 : static_cast<int>(v);
        };
        header->width = read(16);
        header->height = read(20);
    } else if (JpegCodec::hasSignature(data, size)) {
        header = JpegCodec::readHeader(data, size);
        if (!header) return header;
    } else {
        return R::failure("unknown image format (neither PNG nor JPEG)");
    }
    if (header->width <= 0 || header->height <= 0) return R::failure("image has no pixels");
    if (header->width > kMaxDimension || header->height > kMaxDimension)
        return R::failure("image is " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                          ", larger than " + std::to_string(kMaxDimension) + " pixels");
    return header;
}

Result<Image> Image::decodeAtLeast(const std::uint8_t* data, size_t size, int minWidth, int minHeight,
                                   int* sourceWidth, int* sourceHeight) {
    if (!data || size == 0) return failed<Image>("decodeAtLeast()", "empty data");
    if (JpegCodec::hasSignature(data, size)) {
        // The source size is written by the codec as soon as the header is accepted, so it may be
        // set even when decoding the pixels then fails.
        auto result = JpegCodec::decodeScaled(data, size, minWidth, minHeight, sourceWidth, sourceHeight);
        if (!result) return failed<Image>("decodeAtLeast()", result.error());
        return result;
    }
    // No scaling on this path, so the decoded size is the source size. decode() has logged any
    // failure already, and the outputs then stay untouched.
    auto result = decode(data, size);
    if (result) {
        if (sourceWidth) *sourceWidth = result->width;
        if (sourceHeight) *sourceHeight = result->height;
    }
    return result;
}

Result<Image> Image::loadFile(const std::string& path) {
    auto data = FileUtils::getInstance().getDataFromFile(path);
    if (!data) return Result<Image>::failure(data.error());
    // Noted before decoding, so a file that turns out to be undecodable is noted as well.
    FrameProfile::noteFileDecoded(path);
    auto image = decode(*data);
    // The path is added here because decode() sees only bytes; its log line does not carry it.
    if (!image) return Result<Image>::failure(image.error() + " (" + path + ")");
    return image;
}

Result<std::vector<std::uint8_t>> Image::encode(ImageFormat format, int jpegQuality, RowOrder order) const {
    using R = Result<std::vector<std::uint8_t>>;
    if (empty() || width > kMaxDimension || height > kMaxDimension)
        return failed<std::vector<std::uint8_t>>("encode()", "cannot encode a " + std::to_string(width) + "x" +
                                                                 std::to_string(height) + " image");
    // The JPEG encoder is given a bare pointer with width and height, so a shorter buffer would be
    // read past its end.
    if (pixels.size() != static_cast<size_t>(width) * height * 4)
        return failed<std::vector<std::uint8_t>>("encode()", "pixel buffer does not match " + std::to_string(width) +
                                                                 "x" + std::to_string(height));
    bool bottomUp = order == RowOrder::BottomUp;
    // jpegQuality has no effect on PNG.
    R result = format == ImageFormat::PNG ? PngCodec::encode(*this, bottomUp) : JpegCodec::encode(*this, jpegQuality, bottomUp);
    if (!result) return failed<std::vector<std::uint8_t>>("encode()", result.error());
    return result;
}

Status Image::saveFile(const std::string& path, ImageFormat format, int jpegQuality, RowOrder order) const {
    auto bytes = encode(format, jpegQuality, order);
    if (!bytes) return Status::failure(bytes.error());
    return FileUtils::getInstance().writeDataToFile(*bytes, path);
}

void Image::flipVertically() {
    if (empty() || pixels.size() != static_cast<size_t>(width) * height * 4) return;
    // Whole rows through one buffer: a byte-wise swap is several times slower on big frames.
    size_t stride = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> row(stride);
    // With an odd height the middle row stays put: for 5 rows, 0 swaps with 4 and 1 with 3, and
    // the loop ends at 2.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels.data() + static_cast<size_t>(top) * stride;
        std::uint8_t* b = pixels.data() + static_cast<size_t>(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace engine
