/*
 * Reads picture sizes and makes reduced JPEG copies of pictures too large for a limit. A file is
 * read whole into memory, and its header alone decides whether a copy is needed; only then are the
 * pixels decoded, premultiplied, averaged down and saved. The averaging runs in two passes, across
 * and then down, each driven by a table of source indices and weights worked out beforehand. No
 * state is kept between calls, and a failure to read, decode or save comes back as an empty
 * optional.
 */
#include "scenes/photobook/PhotobookPictures.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// An empty path, a file that does not open and a file without bytes are the same case to the
// callers, so a returned vector holds at least one byte.
std::optional<std::vector<std::uint8_t>> readAll(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

// For each destination index along one axis: the first source index it covers and the
// weights of the source indices from there (fixed point, summing to `one`).
struct Spans {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::uint32_t> weights; // kTaps per destination index
    int taps = 0;
};

// Reducing 5 pixels to 2 with `one` = 256 gives a step of 2.5. Index 0 covers 0 to 2.5, so sources
// 0, 1 and 2 weigh 102, 102 and 51; that is 255, and the last becomes 52. Index 1 starts at source
// 2 with 51, 102 and 103.
Spans spans(int sourceLength, int length, std::uint32_t one) {
    Spans result;
    const double step = static_cast<double>(sourceLength) / length;
    // A span that starts inside a source pixel can touch one pixel more than its rounded-up
    // length: 2.5 wide from 0.9 touches four.
    result.taps = static_cast<int>(std::ceil(step)) + 1;
    result.first.resize(static_cast<size_t>(length));
    result.count.resize(static_cast<size_t>(length));
    result.weights.assign(static_cast<size_t>(length) * result.taps, 0);
    for (int i = 0; i < length; ++i) {
        double from = i * step, to = (i + 1) * step;
        int first = static_cast<int>(std::floor(from));
        // A span ending exactly on a boundary leaves out the pixel after it: for `to` = 4, last is
        // 3. The min keeps a rounding error in `to` from reaching past the source.
        int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
        std::uint32_t* w = &result.weights[static_cast<size_t>(i) * result.taps];
        std::uint32_t total = 0;
        int n = 0;
        for (int s = first; s <= last && n < result.taps; ++s, ++n) {
            double covered = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
            w[n] = static_cast<std::uint32_t>(std::lround(covered / step * one));
            total += w[n];
        }
        // The subtraction is unsigned: 256 - 257 wraps, and adding the result still takes 1 off.
        // With an exact sum, an area of one colour keeps its value.
        if (n > 0) w[n - 1] += one - total; // what rounding lost or added goes to the last tap
        result.first[static_cast<size_t>(i)] = first;
        result.count[static_cast<size_t>(i)] = n;
    }
    return result;
}

} // namespace

std::optional<engine::ImageHeader> PhotobookPictures::sizeOf(const std::string& path) {
    auto bytes = readAll(path);
    if (!bytes) return std::nullopt;
    auto header = engine::Image::readHeader(bytes->data(), bytes->size());
    if (!header) return std::nullopt;
    return header.value();
}

// Tries the width first and falls back to the height when that would overflow. With a limit of
// 1000, 4000x3000 scales by 0.25 to 1000x750, while 3000x4000 would come out 1333 high and so
// becomes 750x1000. A very thin picture keeps at least one pixel: 5000x2 gives 1000x1.
engine::ImageHeader PhotobookPictures::copySize(int width, int height, float maxDimension) {
    float scale = maxDimension / static_cast<float>(width);
    if (static_cast<float>(height) * scale > maxDimension) scale = maxDimension / static_cast<float>(height);
    engine::ImageHeader size;
    size.width = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
    size.height = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    return size;
}

std::optional<PhotobookPictures::Copy>
PhotobookPictures::makeCopy(const std::string& fullPath, const std::string& copyPath, float maxDimension) {
    auto bytes = readAll(fullPath);
    if (!bytes) return std::nullopt;
    auto header = engine::Image::readHeader(bytes->data(), bytes->size());
    if (!header) return std::nullopt;
    Copy copy;
    const float w = static_cast<float>(header->width), h = static_cast<float>(header->height);
    // Fitting exactly counts as fitting. Nothing is written to copyPath here, so the caller must
    // look at `saved` before using that file.
    if (w <= maxDimension && h <= maxDimension) {
        copy.width = header->width;
        copy.height = header->height;
        return copy;
    }
    const engine::ImageHeader size = copySize(header->width, header->height, maxDimension);
    auto decoded = engine::Image::decodeAtLeast(bytes->data(), bytes->size(), size.width, size.height);
    if (!decoded) return std::nullopt;
    // Transparent pictures are laid over black, as a drawing into a cleared target would be.
    engine::Texture::premultiply(decoded.value());
    // The decoder took the copy's size as a lower bound, so the image may still be larger and is
    // brought to the exact size here.
    engine::Image reduced = resize(decoded.value(), size.width, size.height);
    if (auto saved = reduced.saveFile(copyPath, engine::ImageFormat::JPEG, 90); !saved) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @PhotobookPictures::makeCopy() - %s: %s",
                            copyPath.c_str(), saved.error().c_str());
        return std::nullopt;
    }
    copy.width = size.width;
    copy.height = size.height;
    copy.saved = true;
    return copy;
}

engine::Image PhotobookPictures::resize(const engine::Image& source, int width, int height) {
    engine::Image result;
    result.width = width;
    result.height = height;
    result.opaque = source.opaque;
    result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const Spans across = spans(source.width, width, 65536u), down = spans(source.height, height, 256u);
    // Across first, into rows of 8.8 fixed point (16 bits a channel).
    std::vector<std::uint16_t> rows(static_cast<size_t>(source.height) * static_cast<size_t>(width) * 4);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = &source.pixels[static_cast<size_t>(y) * source.width * 4];
        std::uint16_t* out = &rows[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t* w = &across.weights[static_cast<size_t>(x) * across.taps];
            const std::uint8_t* p = in + static_cast<size_t>(across.first[static_cast<size_t>(x)]) * 4;
            std::uint32_t r = 0, g = 0, b = 0, a = 0;
            for (int k = 0, n = across.count[static_cast<size_t>(x)]; k < n; ++k, p += 4) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
                a += w[k] * p[3];
            }
            // The weights add up to 65536, so a sum is at most 255 * 65536 and fits 32 bits.
            // Shifting by 8 leaves at most 65280, which is 255 in 8.8 and fits 16 bits; the 128
            // rounds to nearest.
            out[0] = static_cast<std::uint16_t>((r + 128) >> 8);
            out[1] = static_cast<std::uint16_t>((g + 128) >> 8);
            out[2] = static_cast<std::uint16_t>((b + 128) >> 8);
            out[3] = static_cast<std::uint16_t>((a + 128) >> 8);
        }
    }
    const size_t rowLength = static_cast<size_t>(width) * 4;
    std::vector<std::uint32_t> sum(rowLength);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0u);
        const std::uint32_t* w = &down.weights[static_cast<size_t>(y) * down.taps];
        const int first = down.first[static_cast<size_t>(y)];
        for (int k = 0, n = down.count[static_cast<size_t>(y)]; k < n; ++k) {
            const std::uint16_t* row = &rows[static_cast<size_t>(first + k) * rowLength];
            // 8-bit weights over 8.8 rows: the sums stay within 32 bits.
            for (size_t i = 0; i < rowLength; ++i)
                sum[i] += w[k] * row[i];
        }
        std::uint8_t* out = result.pixel(0, y);
        // Weights of 256 over 8.8 rows make 65536 stand for one level, so 32768 is half a level
        // for rounding.
        for (size_t i = 0; i < rowLength; ++i)
            out[i] = static_cast<std::uint8_t>(std::min(255u, (sum[i] + 32768u) >> 16));
    }
    return result;
}
