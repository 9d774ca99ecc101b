/*
 * Turns the bytes of a picture file into a small square thumbnail in two steps. decode() reads the
 * header, works out how large the scaled picture has to be, and boxes down a result that is still
 * much larger. render() repeats the size calculation from the source dimensions and draws the
 * picture into a new render target. Both steps need the same kind and screen height, or the
 * decoded size no longer suits the square. Nothing is kept between calls.
 */
#include "media/EventThumbnail.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using engine::Image;
using engine::Log;
using engine::LogLevel;

namespace {

// Float like the screen size it comes from; the tiny lift keeps 0.11 x 1200 at 132, not 131.
int wholePixels(double value) { return std::max(1, static_cast<int>(std::floor(value + 1e-4))); }

// A photo's side jumps instead of growing evenly. On a screen 1200 high, a shorter edge of 100
// gives a side of 100, because 108 is more than the edge; an edge of 150 gives 216, so that photo
// is enlarged 1.44 times.
double rawSide(EventThumbnail::Kind kind, int width, int height, float screenHeight) {
    if (kind == EventThumbnail::Kind::Slide)
        return std::min({0.11 * screenHeight, static_cast<double>(width), static_cast<double>(height)});
    double shorter = std::min(width, height);
    return 0.09 * screenHeight > shorter ? shorter : 0.18 * screenHeight;
}

} // namespace

int EventThumbnail::side(Kind kind, int width, int height, float screenHeight) {
    return wholePixels(rawSide(kind, width, height, screenHeight));
}

// Uses the unrounded side and divides by the source size, which must be above zero. A 1600 x 1200
// slide on a screen 1200 high has side 132 and scale 2.5 * 132 / 1200 = 0.275: it is drawn 330
// high and the square shows the top 132.
double EventThumbnail::scale(Kind kind, int width, int height, float screenHeight) {
    double s = rawSide(kind, width, height, screenHeight);
    if (kind == Kind::Slide) return 2.5 * s / height;
    return s / std::min(width, height);
}

engine::Result<EventThumbnail::Decoded> EventThumbnail::decode(Kind kind, const std::uint8_t* data, std::size_t size,
                                                               float screenHeight, bool scaledDecode) {
    using R = engine::Result<Decoded>;
    auto header = Image::readHeader(data, size);
    if (!header) return R::failure(header.error());
    double factor = scale(kind, header->width, header->height, screenHeight);
    int needWidth = static_cast<int>(std::ceil(header->width * factor));
    int needHeight = static_cast<int>(std::ceil(header->height * factor));
    Decoded out;
    auto image = scaledDecode ? Image::decodeAtLeast(data, size, needWidth, needHeight)
                              : Image::decode(data, size);
    if (!image) return R::failure(image.error());
    out.sourceWidth = header->width;
    out.sourceHeight = header->height;
    // What is still twice the size or more (PNGs, or a full decode) is boxed down: it keeps the
    // texture small and the minified picture free of aliasing.
    int reduceBy = std::min(image->width / std::max(needWidth, 1), image->height / std::max(needHeight, 1));
    // The integer divisions round the factor down, so boxing cannot go below the needed size. A
    // fully decoded 1600 x 1200 slide that needs about 440 x 330 is reduced by 3 to 534 x 400.
    out.image = reduceBy >= 2 ? reduce(*image, reduceBy) : std::move(*image);
    return out;
}

engine::RefPtr<engine::RenderTexture> EventThumbnail::render(Kind kind, const Decoded& picture, float screenHeight) {
    if (picture.image.empty()) return nullptr;
    int squareSide = side(kind, picture.sourceWidth, picture.sourceHeight, screenHeight);
    double factor = scale(kind, picture.sourceWidth, picture.sourceHeight, screenHeight);
    auto texture = engine::Texture::createWithImage(picture.image);
    if (!texture) return nullptr;
    texture->setAntiAliasTexParameters();
    auto target = engine::RenderTexture::create(squareSide, squareSide);
    if (!target) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(texture.get());
    // The decoded picture may be smaller than the file: scale from what was decoded.
    sprite->setScaleX(static_cast<float>(factor * picture.sourceWidth / picture.image.width));
    // Each axis has its own ratio because rounding up to whole blocks can shift the proportions a
    // little, as when 1600 x 1200 becomes 534 x 400.
    sprite->setScaleY(static_cast<float>(factor * picture.sourceHeight / picture.image.height));
    // The picture's top middle sits on the square's top middle, and the target cuts off what hangs
    // over. A slide narrower than 0.4 of its height leaves the black of the clear showing at both
    // sides.
    sprite->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    sprite->setPosition(engine::Vec2(squareSide / 2.0f, static_cast<float>(squareSide)));
    target->beginWithClear(engine::Color4F(0, 0, 0, 1));
    target->draw(sprite.get());
    target->end();
    return target;
}

Image EventThumbnail::reduce(const Image& image, int factor) {
    if (factor <= 1 || image.empty()) return image;
    Image out;
    out.width = (image.width + factor - 1) / factor;
    out.height = (image.height + factor - 1) / factor;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    // Holds one row of blocks at a time, four channel sums per block, so both arrays must be
    // zeroed before the next row of blocks starts.
    std::vector<std::uint32_t> sums(static_cast<size_t>(out.width) * 4);
    std::vector<std::uint32_t> counts(static_cast<size_t>(out.width));
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(counts.begin(), counts.end(), 0u);
        int yEnd = std::min(image.height, (oy + 1) * factor);
        for (int y = oy * factor; y < yEnd; ++y) {
            const std::uint8_t* row = image.pixel(0, y);
            for (int x = 0; x < image.width; ++x) {
                size_t o = static_cast<size_t>(x / factor);
                const std::uint8_t* p = row + static_cast<size_t>(x) * 4;
                sums[o * 4] += p[0];
                sums[o * 4 + 1] += p[1];
                sums[o * 4 + 2] += p[2];
                sums[o * 4 + 3] += p[3];
                ++counts[o];
            }
        }
        for (int ox = 0; ox < out.width; ++ox) {
            std::uint8_t* q = out.pixel(ox, oy);
            std::uint32_t n = counts[static_cast<size_t>(ox)];
            // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives
            // (10 + 2) / 4 = 3. The count cannot be zero, since the output size is rounded up only
            // for blocks that hold at least one source pixel.
            for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sums[static_cast<size_t>(ox) * 4 + c] + n / 2) / n);
        }
    }
    return out;
}
