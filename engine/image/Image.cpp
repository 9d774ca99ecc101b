#include "engine/image/Image.h"

#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/image/JpegCodec.h"
#include "engine/image/PngCodec.h"
#include "engine/io/FileUtils.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

template <typename T> Result<T> failed(const char* operation, const std::string& what) {
    std::string text = std::string("Image::") + operation + " - " + what;
    Log::printf(LogLevel::Error, "Error: @%s", text.c_str());
    return Result<T>::failure(text);
}

} // namespace

Result<Image> Image::decode(const std::uint8_t* data, size_t size) {
    if (!data || size == 0) return failed<Image>("decode()", "empty data");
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

Result<Image> Image::loadFile(const std::string& path) {
    auto data = FileUtils::getInstance().getDataFromFile(path);
    if (!data) return Result<Image>::failure(data.error());
    FrameProfile::noteFileDecoded(path);
    auto image = decode(*data);
    if (!image) return Result<Image>::failure(image.error() + " (" + path + ")");
    return image;
}

Result<std::vector<std::uint8_t>> Image::encode(ImageFormat format, int jpegQuality, RowOrder order) const {
    using R = Result<std::vector<std::uint8_t>>;
    if (empty() || width > kMaxDimension || height > kMaxDimension)
        return failed<std::vector<std::uint8_t>>("encode()", "cannot encode a " + std::to_string(width) + "x" +
                                                                 std::to_string(height) + " image");
    if (pixels.size() != static_cast<size_t>(width) * height * 4)
        return failed<std::vector<std::uint8_t>>("encode()", "pixel buffer does not match " + std::to_string(width) +
                                                                 "x" + std::to_string(height));
    bool bottomUp = order == RowOrder::BottomUp;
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
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels.data() + static_cast<size_t>(top) * stride;
        std::uint8_t* b = pixels.data() + static_cast<size_t>(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace engine
