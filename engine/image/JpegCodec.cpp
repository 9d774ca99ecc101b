/*
 * Reads and writes JPEG through TurboJPEG, with RGBA pixels on the program's side. Full decoding
 * is scaled decoding with a target no picture can reach, so both share one path: read the header,
 * check the size, choose a scale, decompress, and convert CMYK if needed. Each call makes its own
 * library handle and shares no state with others.
 */
#include "engine/image/JpegCodec.h"

#include "engine/base/FrameProfile.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <turbojpeg.h>

namespace engine {

namespace {

// One TurboJPEG handle per call: codecs run on worker threads as well as the main thread.
class Handle {
public:
    // Takes ownership. The handle may be null when the library could not start, so callers test
    // get() before using it.
    explicit Handle(tjhandle handle) : m_handle(handle) {}
    ~Handle() {
        if (m_handle) tjDestroy(m_handle);
    }
    // A copy would destroy the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    tjhandle get() const { return m_handle; }
    // The library keeps this text inside the handle; returning a string copies it, so it outlives
    // the handle.
    std::string error() const { return tjGetErrorStr2(m_handle); }

private:
    tjhandle m_handle;
};

// TurboJPEG reports a cut-off file as a mere warning, so only the wording tells it from harmless
// ones. The match depends on libjpeg's English text.
bool isTruncation(const std::string& message) { return message.find("Premature end") != std::string::npos; }

} // namespace

bool JpegCodec::hasSignature(const std::uint8_t* data, size_t size) {
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Result<Image> JpegCodec::decode(const std::uint8_t* data, size_t size) {
    // With the largest int as target neither side is below the picture's, so the scale search is
    // skipped and the full size kept.
    return decodeScaled(data, size, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), nullptr, nullptr);
}

Result<ImageHeader> JpegCodec::readHeader(const std::uint8_t* data, size_t size) {
    Handle handle(tjInitDecompress());
    if (!handle.get()) return Result<ImageHeader>::failure("JPEG: cannot start the decoder");
    ImageHeader header;
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &header.width, &header.height,
                            &subsampling, &colorspace) != 0)
        return Result<ImageHeader>::failure("JPEG: " + handle.error());
    return header;
}

Result<Image> JpegCodec::decodeScaled(const std::uint8_t* data, size_t size, int minWidth, int minHeight,
                                      int* sourceWidth, int* sourceHeight) {
    FrameProfile::noteDecoded();
    Handle handle(tjInitDecompress());
    if (!handle.get()) return Result<Image>::failure("JPEG: cannot start the decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto length = static_cast<unsigned long>(size);
    if (tjDecompressHeader3(handle.get(), data, length, &width, &height, &subsampling, &colorspace) != 0)
        return Result<Image>::failure("JPEG: " + handle.error());
    if (width <= 0 || height <= 0) return Result<Image>::failure("JPEG: image has no pixels");
    if (width > Image::kMaxDimension || height > Image::kMaxDimension)
        return Result<Image>::failure("JPEG: image is " + std::to_string(width) + "x" + std::to_string(height) +
                                      ", larger than " + std::to_string(Image::kMaxDimension) + " pixels");
    if (sourceWidth) *sourceWidth = width;
    if (sourceHeight) *sourceHeight = height;
    const int fullWidth = width, fullHeight = height;
    // Zero or negative targets count as 1, which leads to the smallest scale on offer.
    minWidth = std::max(minWidth, 1);
    minHeight = std::max(minHeight, 1);
    if (minWidth < width || minHeight < height) {
        // The smallest scale that still covers the target.
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        // Starts from full size, which stays when no factor covers the target. For a 4000x3000
        // picture and a target of 900x600, 1/4 gives 1000x750 and wins, as 1/8 gives only 500x375.
        int bestWidth = width, bestHeight = height;
        for (int i = 0; factors && i < count; ++i) {
            if (factors[i].num > factors[i].denom) continue; // enlarging is never wanted
            // TJSCALED rounds up, as the decoder does: 1001 pixels at 1/8 make 126.
            int w = TJSCALED(fullWidth, factors[i]);
            int h = TJSCALED(fullHeight, factors[i]);
            if (w >= minWidth && h >= minHeight && w > 0 && h > 0 && w * 1LL * h < bestWidth * 1LL * bestHeight) {
                bestWidth = w;
                bestHeight = h;
            }
        }
        // The decompressor is told a size, not a factor, and derives the factor from it, so the
        // size must be exactly the one computed above.
        width = bestWidth;
        height = bestHeight;
    }

    Image image;
    bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    try {
        image.pixels.resize(static_cast<size_t>(width) * height * 4);
    } catch (const std::bad_alloc&) {
        return Result<Image>::failure("JPEG: not enough memory");
    }
    // The scan limit keeps a hostile progressive file from taking minutes.
    int flags = TJFLAG_LIMITSCANS;
    // TurboJPEG does not convert CMYK to RGB, so such files are decoded as they are, also four
    // bytes per pixel, and converted in place below.
    int format = cmyk ? TJPF_CMYK : TJPF_RGBA;
    // The 0 after the width is the pitch and means rows without padding, which matches the
    // buffer's size.
    if (tjDecompress2(handle.get(), data, length, image.pixels.data(), width, 0, height, format, flags) != 0) {
        std::string message = handle.error();
        // Warnings (stray bytes between markers) still give a full picture; a cut-off file does not.
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || isTruncation(message))
            return Result<Image>::failure("JPEG: " + (isTruncation(message) ? "truncated data (" + message + ")" : message));
        Log::printf(LogLevel::Warning, "Warning: @Image::decode() - JPEG: %s", message.c_str());
    }
    if (cmyk) {
        // TurboJPEG hands CMYK out in the inverted (Adobe) form, so R = C * K / 255.
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            std::uint8_t* p = &image.pixels[i];
            // K is read before its byte becomes alpha. Adding 127 rounds to the nearest value: C =
            // 200 with K = 128 gives 25727 / 255 = 100.
            unsigned k = p[3];
            p[0] = static_cast<std::uint8_t>((p[0] * k + 127) / 255);
            p[1] = static_cast<std::uint8_t>((p[1] * k + 127) / 255);
            p[2] = static_cast<std::uint8_t>((p[2] * k + 127) / 255);
            p[3] = 255;
        }
    }
    image.width = width;
    image.height = height;
    image.opaque = true;
    return image;
}

Result<std::vector<std::uint8_t>> JpegCodec::encode(const Image& image, int quality, bool bottomUp) {
    using R = Result<std::vector<std::uint8_t>>;
    Handle handle(tjInitCompress());
    if (!handle.get()) return R::failure("JPEG: cannot start the encoder");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    quality = std::clamp(quality, 1, 100);
    // With a null buffer and size 0 the library allocates the output itself, which is why it has
    // to be released with tjFree.
    int failed = tjCompress2(handle.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGBA, &buffer,
                             &size, TJSAMP_420, quality, bottomUp ? TJFLAG_BOTTOMUP : 0);
    // Freed however this ends: the copy below can run out of memory.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(buffer, [](unsigned char* p) { tjFree(p); });
    // The error text is read while the handle still exists.
    if (failed != 0) return R::failure("JPEG: " + handle.error());
    return std::vector<std::uint8_t>(buffer, buffer + size);
}

} // namespace engine
