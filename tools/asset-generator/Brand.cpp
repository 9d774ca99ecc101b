/*
 * Draws the brand's mark and name, the dark backdrop and a paper texture that other pictures build
 * on. Sizes follow from the values passed in, so the same drawing works for a small logo and a
 * full page. The backdrop is rendered once per size and then copied from a cache that lasts as
 * long as the program. Randomness comes from noise(), which depends on its arguments alone, so
 * repeated runs give the same pixels.
 */
#include "Brand.h"

#include "Glyphs.h"
#include "Palette.h"

#include <algorithm>
#include <map>

using engine::Color4F;
using engine::Vec2;

void Brand::mark(Painter& p, float cx, float cy, float size) {
    float w = size * 0.7f, h = size * 0.86f;
    // A second card peeking out behind, as if from a stack.
    p.roundRectRotated(cx + size * 0.1f, cy - size * 0.02f, w, h, size * 0.08f, 12, Palette::teal);
    // Drawn after the teal card so that it covers most of it. The two tilt in opposite directions,
    // which leaves the teal corners showing.
    p.roundRectRotated(cx, cy, w, h, size * 0.08f, -8, Palette::coral);
    // Photo window and a stroke of handwriting on the front card.
    p.roundRectRotated(cx - size * 0.035f, cy - h * 0.15f, w * 0.7f, h * 0.42f, size * 0.04f, -8, Palette::white);
    Glyphs::squiggle(p, cx - w * 0.28f, cy + h * 0.12f, w * 0.56f, h * 0.18f, size * 0.05f, Palette::white);
}

float Brand::wordmark(Painter& p, float cx, float cy, float fontSize, Color4F colour) {
    // With a font size of 100 the mark is 110, of which 88 counts as width, and the gap is 30. The
    // words therefore start 118 from the left edge, and the whole group is centred on cx.
    float markSize = fontSize * 1.1f;
    float textWidth = p.measure("Zedezada", Palette::bold, fontSize).width;
    float gap = fontSize * 0.3f;
    float total = markSize * 0.8f + gap + textWidth;
    float left = cx - total / 2;
    mark(p, left + markSize * 0.4f, cy, markSize);
    p.text("Zedezada", Palette::bold, fontSize, left + markSize * 0.8f + gap, cy, colour, Vec2(0, 0.5f));
    return total;
}

void Brand::backdrop(Painter& p, float x, float y, float width, float height) {
    // Many pictures share it: draw it once per size and reuse the pixels.
    static std::map<std::pair<int, int>, engine::Image> cache;
    // The key drops fractions, so sizes of 720.2 and 720.9 share one picture. The map has no lock,
    // so calls must come from one thread at a time.
    auto key = std::make_pair(static_cast<int>(width), static_cast<int>(height));
    auto found = cache.find(key);
    if (found == cache.end()) {
        Painter layer(key.first, key.second, 1);
        // Drawn at the origin rather than at x, y, so the stored pixels can be placed anywhere.
        drawBackdrop(layer, 0, 0, width, height);
        found = cache.emplace(key, layer.render(Palette::night)).first;
    }
    p.image(found->second, x, y, width, height);
}

void Brand::drawBackdrop(Painter& p, float x, float y, float width, float height) {
    p.verticalGradient(x, y, width, height,
                       {{0, Palette::rgb(22, 28, 68)}, {0.55f, Palette::rgb(40, 46, 112)}, {1, Palette::rgb(76, 44, 120)}});
    // Glow radii follow the longer side, so they keep their reach on both tall and wide pictures.
    p.glow(x + width * 0.1f, y + height * 0.12f, std::max(width, height) * 0.45f, Palette::withAlpha(Palette::teal, 0.28f));
    p.glow(x + width * 0.95f, y + height * 0.78f, std::max(width, height) * 0.5f, Palette::withAlpha(Palette::coral, 0.22f));
    p.glow(x + width * 0.55f, y + height * 0.45f, std::max(width, height) * 0.35f, Palette::withAlpha(Palette::sky, 0.1f));
}

float Brand::noise(std::uint32_t seed, std::uint32_t index) {
    // Unsigned arithmetic wraps by definition, so the mixing gives the same bits on each platform.
    std::uint32_t v = seed * 0x9E3779B9u ^ (index + 0x7F4A7C15u) * 0x85EBCA6Bu;
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    // Keeps the low 24 bits, which a float holds exactly, and divides by their maximum, so the
    // result runs from 0 to 1 with both ends possible.
    return static_cast<float>(v & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

engine::Image Brand::paper(int width, int height, Color4F base, float amount, std::uint32_t seed) {
    engine::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t i = static_cast<std::uint32_t>(y * width + x);
            // Fine grain plus faint horizontal fibres.
            float grain = (noise(seed, i) - 0.5f) * amount;
            // Integer division gives 23 neighbouring pixels in a row the same value, which makes
            // the streaks. The next seed keeps them independent of the grain. Grain reaches half
            // of amount either way and fibre a quarter, so an amount of 0.04 shifts a channel by
            // at most 0.03.
            float fibre = (noise(seed + 1, static_cast<std::uint32_t>(y) * 7919u + static_cast<std::uint32_t>(x / 23)) - 0.5f) *
                          amount * 0.5f;
            float shade = grain + fibre;
            std::uint8_t* px = image.pixel(x, y);
            // One shade is added to red, green and blue alike, so the paper gets lighter or darker
            // without a colour cast. Clamping stops a bright base from running past 255, and
            // adding 0.5 rounds to nearest.
            px[0] = static_cast<std::uint8_t>(std::clamp(base.r + shade, 0.0f, 1.0f) * 255.0f + 0.5f);
            px[1] = static_cast<std::uint8_t>(std::clamp(base.g + shade, 0.0f, 1.0f) * 255.0f + 0.5f);
            px[2] = static_cast<std::uint8_t>(std::clamp(base.b + shade, 0.0f, 1.0f) * 255.0f + 0.5f);
            // Alpha takes no grain and is not clamped, so base.a has to be within 0 to 1.
            px[3] = static_cast<std::uint8_t>(base.a * 255.0f + 0.5f);
        }
    return image;
}
