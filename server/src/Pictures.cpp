/*
 * Draws event and product pictures as PNG bytes. Each public method makes a canvas, covers it with
 * a grainy gradient, then puts bars and text on top; that order matters, because the background
 * overwrites every pixel. Colour comes from the theme and grain from a hash of a string, so
 * nothing random or time-based enters here.
 */
#include "Pictures.h"

#include "Canvas.h"
#include "Events.h"
#include "ImageCodec.h"
#include "TextPainter.h"

#include <cstdint>

namespace server {

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

// Matching is case-sensitive; an unknown or empty theme gets the blue that productVenuePng also
// uses.
Colour themeColour(const std::string& theme) {
    if (theme == "birthday") return {214, 74, 120};
    if (theme == "wedding") return {196, 168, 120};
    if (theme == "memorial") return {117, 102, 87};
    return {40, 92, 170};
}

// A gradient with fine grain from a generator seeded by the event ID: the grain keeps
// the picture real enough to be over 8 KiB when compressed, as the app expects.
void paintBackground(Canvas& c, Colour base, std::uint32_t seed) {
    // Xorshift never leaves zero, so the low bit is forced on. Seeds 6 and 7 therefore give the
    // same grain.
    std::uint32_t state = seed | 1u;
    for (int y = 0; y < c.height(); ++y) {
        std::uint8_t* p = c.row(y);
        for (int x = 0; x < c.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Grain runs from -8 to 8 and is shared by the three channels, so it changes
            // brightness, not hue.
            int grain = static_cast<int>(state % 17) - 8;
            // Rises from 60 in the top row to 199 in the last: a channel of 214 starts at 214 * 60
            // / 200 = 64 before grain.
            int shade = 60 + 140 * y / c.height();
            auto mix = [&](std::uint8_t v) {
                int value = v * shade / 200 + grain;
                return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            };
            *p++ = mix(base.r);
            *p++ = mix(base.g);
            *p++ = mix(base.b);
        }
    }
}

std::uint32_t seedOf(const std::string& text) {
    std::uint32_t h = 2166136261u;
    // The unsigned cast keeps bytes above 127 from being sign-extended, which would make the seed
    // depend on the platform's char.
    for (char ch : text) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

} // namespace

std::string Pictures::sidebarPng(const EventRow& event) {
    Canvas c(240, 720);
    paintBackground(c, themeColour(event.theme), seedOf(event.evtID));
    c.fillRect(16, 16, 208, 4, 255, 255, 255);
    TextPainter text;
    text.draw(c, event.name, 20, 70, 28, 255, 255, 255, 200);
    text.draw(c, event.loc, 20, 600, 20, 255, 255, 255, 200);
    text.draw(c, "Zedezada", 20, 690, 22, 255, 255, 255);
    return ImageCodec::encodePng(c);
}

std::string Pictures::venuePng(const EventRow& event) {
    Canvas c(360, 360);
    // The suffix gives this picture another seed than the sidebar of the same event.
    paintBackground(c, themeColour(event.theme), seedOf(event.evtID + "venue"));
    c.fillRect(30, 30, 300, 6, 255, 255, 255);
    c.fillRect(30, 324, 300, 6, 255, 255, 255);
    TextPainter text;
    text.draw(c, event.loc, 40, 150, 36, 255, 255, 255, 280);
    text.draw(c, event.name, 40, 280, 20, 255, 255, 255, 280);
    return ImageCodec::encodePng(c);
}

std::string Pictures::productVenuePng() {
    Canvas c(480, 240);
    paintBackground(c, {40, 92, 170}, seedOf("product venue"));
    c.fillRect(20, 20, 440, 4, 255, 255, 255);
    TextPainter text;
    text.draw(c, "Zedezada Events", 40, 130, 44, 255, 255, 255, 400);
    text.draw(c, "Photos with a personal touch", 40, 190, 22, 255, 255, 255, 400);
    return ImageCodec::encodePng(c);
}

std::string Pictures::productLogoPng() {
    Canvas c(300, 300);
    paintBackground(c, {214, 74, 120}, seedOf("product logo"));
    TextPainter text;
    text.draw(c, "Zedezada", 40, 170, 48, 255, 255, 255, 240);
    return ImageCodec::encodePng(c);
}

} // namespace server
