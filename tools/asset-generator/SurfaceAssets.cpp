// Backgrounds, bars, panels, fields, separators and other surfaces the screens stretch.
#include "AssetCatalogue.h"
#include "Brand.h"
#include "Glyphs.h"
#include "Palette.h"

#include <cmath>

using engine::Color4F;
using engine::Vec2;

namespace {

// The colour is captured by value because the returned job outlives this call's parameter.
AssetJob solid(const std::string& name, int w, int h, Color4F colour) {
    return {name, w, h, 1, Palette::clear, [colour](Painter& p) { p.rect(0, 0, p.w(), p.h(), colour); }};
}

// Both splash screens share this code. Positions and text sizes are fractions of the canvas, and
// withCards moves the mark and titles up to make room for the fan.
void splash(Painter& p, bool withCards) {
    Brand::backdrop(p, 0, 0, p.w(), p.h());
    if (withCards) {
        // A fan of three cards, as the app makes them: photo on top, writing below.
        const Color4F colours[3] = {Palette::teal, Palette::gold, Palette::coral};
        // Later cards cover earlier ones, so index 1 is painted last. The values are floats
        // because k also goes straight into the arithmetic below.
        const float order[3] = {0, 2, 1}; // the middle card lies on top
        for (float k : order) {
            int i = static_cast<int>(k);
            // k = 0, 1, 2 gives -14, 0 and 14 degrees, with centres at 0.34, 0.50 and 0.66 of the
            // width, so the fan is symmetric.
            float angle = -14.0f + 14.0f * k;
            // The middle card is raised by 0.02 of the height, about 26 units on a 1280 canvas.
            float cx = p.w() * (0.34f + 0.16f * k), cy = p.h() * (0.6f - (i == 1 ? 0.02f : 0));
            // Both sides come from the width, which keeps the card's shape on a canvas of another
            // proportion: 230 x 317 at a width of 720.
            float cw = p.w() * 0.32f, chh = p.w() * 0.44f;
            // cos and sin need radians, while roundRectRotated is given the angle in degrees.
            float a = angle * 3.14159265f / 180, ca = std::cos(a), sa = std::sin(a);
            // Offsets from the card's centre turn with the card.
            auto at = [&](float dx, float dy) { return Vec2(cx + dx * ca - dy * sa, cy + dx * sa + dy * ca); };
            // The shadow goes first so the card covers most of it. Its offset of (6, 10) is not
            // turned with the card, so the shadows of the three cards fall the same way.
            p.roundRectRotated(cx + 6, cy + 10, cw, chh, 18, angle, Palette::withAlpha(Palette::night, 0.35f));
            p.roundRectRotated(cx, cy, cw, chh, 18, angle, Palette::paper);
            // The photo reaches from 0.43 of the card's height above the centre to 0.11 below it,
            // clear of the writing at 0.23 and 0.33.
            Vec2 photo = at(0, -chh * 0.16f);
            p.roundRectRotated(photo.x, photo.y, cw * 0.84f, chh * 0.54f, 10, angle, colours[i]);
            for (int line = 0; line < 2; ++line) {
                // The second line is shorter, and moving it left keeps the left edges nearly
                // level: 0.3 and 0.285 of the card's width from the centre.
                Vec2 q = at(-cw * 0.06f * static_cast<float>(line), chh * (0.23f + 0.1f * static_cast<float>(line)));
                p.roundRectRotated(q.x, q.y, cw * (0.6f - 0.15f * static_cast<float>(line)), 8, 4, angle,
                                   Palette::withAlpha(Palette::ink, 0.55f));
            }
        }
    }
    // With cards, the mark moves from 512 down to 307 on a 1280-high canvas, and the two titles
    // below it move up by the same 0.16 of the height.
    Brand::mark(p, p.w() / 2, p.h() * (withCards ? 0.24f : 0.4f), p.w() * 0.3f);
    p.text("Zedezada", Palette::bold, p.w() * 0.13f, p.w() / 2, p.h() * (withCards ? 0.36f : 0.52f), Palette::white);
    p.text("Photos with a personal touch", Palette::regular, p.w() * 0.045f, p.w() / 2,
           p.h() * (withCards ? 0.41f : 0.57f), Palette::withAlpha(Palette::white, 0.8f));
    // At a height of 1280 this sits at 1075, below the tilted outer cards, which end near 950.
    if (withCards)
        p.text("Sign it. Send it. Keep it.", Palette::script, p.w() * 0.08f, p.w() / 2, p.h() * 0.84f, Palette::white);
}

} // namespace

// Appends one job per picture: file name, size, sampling factor, base colour and drawing function.
// Jobs that draw rounded rectangles use a factor of 2 or more to smooth the curves. The lambdas
// written here capture nothing, so they depend on no local state.
void AssetCatalogue::addSurfaces(std::vector<AssetJob>& jobs) {
    jobs.push_back({"dm_bg.jpg", 720, 1280, 1, Palette::night, [](Painter& p) {
                        Brand::backdrop(p, 0, 0, p.w(), p.h());
                        // Faint rings of confetti-like dots give the backdrop some depth.
                        for (int i = 0; i < 26; ++i) {
                            // Separate seeds for x, y and radius keep the three values of a dot
                            // independent of each other.
                            float x = Brand::noise(11, static_cast<std::uint32_t>(i)) * p.w();
                            float y = Brand::noise(12, static_cast<std::uint32_t>(i)) * p.h();
                            // A noise value of 0.5 gives r = 17 and a glow of radius 37.4.
                            float r = 4 + Brand::noise(13, static_cast<std::uint32_t>(i)) * 26;
                            p.glow(x, y, r * 2.2f, Palette::withAlpha(Palette::white, 0.05f));
                        }
                    }});
    jobs.push_back({"dm_splash1.jpg", 720, 1280, 2, Palette::night, [](Painter& p) { splash(p, false); }});
    jobs.push_back({"dm_splash2.jpg", 720, 1280, 2, Palette::night, [](Painter& p) { splash(p, true); }});
    jobs.push_back({"dm_paperBG.png", 720, 1280, 1, Palette::paper, [](Painter& p) {
                        // The paper is made at half size and stretched to twice its width and
                        // height, so a quarter of the pixels are generated and the grain comes out
                        // coarser.
                        p.image(Brand::paper(360, 640, Palette::rgb(248, 245, 236), 0.05f, 3), 0, 0, p.w(), p.h());
                    }});
    jobs.push_back({"dm_colorBG.png", 720, 1280, 1, Palette::coral, [](Painter& p) {
                        p.verticalGradient(0, 0, p.w(), p.h(),
                                           {{0, Palette::rgb(255, 140, 100)}, {0.5f, Palette::rgb(230, 84, 130)},
                                            {1, Palette::rgb(112, 64, 170)}});
                        // Centred at (576, 192) with a radius of 504, the glow runs off the top
                        // and right edges.
                        p.glow(p.w() * 0.8f, p.h() * 0.15f, p.w() * 0.7f, Palette::withAlpha(Palette::gold, 0.35f));
                    }});

    // Flat enough (h/w < 0.097) that on a 3:4 tablet, shown full width, it ends at least
    // 0.017 H above the scene headings, which start at 0.91 H (as on a 9:16 phone or more).
    jobs.push_back({"dm_titleSmall.png", 1080, 104, 2, Palette::clear, [](Painter& p) {
                        // 104 / 1080 is 0.0963. On a 3:4 screen that is 0.0722 H, so the bar ends
                        // at 0.9278 H, 0.0178 above the headings. A taller canvas would use up
                        // that margin.
                        p.horizontalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(30, 40, 96)}, {1, Palette::rgb(70, 48, 130)}});
                        p.rect(0, 0, p.w(), 2, Palette::withAlpha(Palette::white, 0.15f));
                        p.rect(0, p.h() - 4, p.w(), 4, Palette::coral);
                        // The coral strip takes the lowest 4 units, so the wordmark is centred in
                        // the remaining 100, at 50 instead of 52.
                        Brand::wordmark(p, p.w() / 2, p.h() / 2 - 2, 44, Palette::white);
                    }});
    jobs.push_back({"dm_titleSmall2.png", 1080, 104, 2, Palette::clear, [](Painter& p) {
                        p.horizontalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(20, 120, 120)}, {1, Palette::rgb(30, 40, 96)}});
                        p.rect(0, p.h() - 4, p.w(), 4, Palette::gold);
                        Brand::wordmark(p, p.w() / 2, p.h() / 2 - 2, 44, Palette::white);
                    }});
    jobs.push_back({"dm_titleLarge.png", 1080, 640, 2, Palette::clear, [](Painter& p) {
                        // Transparent at the bottom, so it melts into the backdrop below it.
                        p.verticalGradient(0, 0, p.w(), p.h(),
                                           {{0, Palette::rgb(30, 40, 96)}, {0.6f, Palette::rgb(52, 46, 120, 0.85f)},
                                            {1, Palette::rgb(52, 46, 120, 0)}});
                        // The glows end at y = 550 and 624, short of 640, so they leave the
                        // transparent bottom edge untouched.
                        p.glow(p.w() * 0.15f, p.h() * 0.1f, p.w() * 0.45f, Palette::withAlpha(Palette::teal, 0.3f));
                        p.glow(p.w() * 0.9f, p.h() * 0.3f, p.w() * 0.4f, Palette::withAlpha(Palette::coral, 0.25f));
                        Brand::mark(p, p.w() / 2, p.h() * 0.34f, 200);
                        p.text("Zedezada", Palette::bold, 120, p.w() / 2, p.h() * 0.64f, Palette::white);
                        p.text("Photos with a personal touch", Palette::regular, 42, p.w() / 2, p.h() * 0.8f,
                               Palette::withAlpha(Palette::white, 0.85f));
                    }});

    jobs.push_back({"dm_dialogBox.png", 720, 100, 3, Palette::clear, [](Painter& p) {
                        // The inset of 3 leaves room for the outline, which would otherwise be cut
                        // by the picture's edge.
                        p.roundRect(3, 3, p.w() - 6, p.h() - 6, 22, Palette::withAlpha(Palette::night, 0.45f));
                        p.roundRectOutline(3, 3, p.w() - 6, p.h() - 6, 22, 3, Palette::withAlpha(Palette::white, 0.6f));
                    }});
    jobs.push_back({"dm_memoBar.png", 1000, 140, 3, Palette::clear, [](Painter& p) {
                        p.roundRect(4, 4, p.w() - 8, p.h() - 8, 24, Palette::withAlpha(Palette::white, 0.12f));
                        p.roundRectOutline(4, 4, p.w() - 8, p.h() - 8, 24, 2, Palette::withAlpha(Palette::white, 0.3f));
                        // Painted last to cover the outline on the left. A radius of 6 is half the
                        // bar's width, which makes its ends fully round.
                        p.roundRect(4, 4, 12, p.h() - 8, 6, Palette::coral);
                    }});
    jobs.push_back({"dm_bottomBar.png", 1080, 180, 1, Palette::clear, [](Painter& p) {
                        p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(40, 48, 100)}, {1, Palette::rgb(18, 22, 52)}});
                        p.rect(0, 0, p.w(), 3, Palette::withAlpha(Palette::white, 0.2f));
                    }});
    jobs.push_back({"dm_memoLoading.png", 256, 256, 3, Palette::clear, [](Painter& p) {
                        // The gradient fills a plain rectangle, so the clip is what rounds its
                        // corners. Coordinates in this picture are literal and must change
                        // together with the 256 x 256 size.
                        p.beginClipRoundRect(4, 4, 248, 248, 20);
                        p.verticalGradient(0, 0, 256, 256, {{0, Palette::rgb(226, 230, 240)}, {1, Palette::rgb(196, 202, 220)}});
                        p.endClip();
                        Glyphs::photos(p, 128, 110, 110, Palette::withAlpha(Palette::grey, 0.8f));
                        // The dots sit at x = 100, 128 and 156, centred under the glyph, with
                        // alpha rising from 0.45 to 0.85.
                        for (int i = 0; i < 3; ++i)
                            p.circle(100 + 28 * static_cast<float>(i), 196, 8,
                                     Palette::withAlpha(Palette::grey, 0.45f + 0.2f * static_cast<float>(i)));
                    }});
    jobs.push_back(solid("dm_grayHi.png", 32, 32, Palette::rgb(150, 150, 160, 0.5f)));
    jobs.push_back(solid("whiteSquare.png", 32, 32, Palette::white));
    jobs.push_back(solid("shade.png", 32, 32, Palette::rgb(0, 0, 0, 0.55f)));
    jobs.push_back({"dm_lineHoriz1.png", 512, 8, 2, Palette::clear, [](Painter& p) {
                        // The line fills the middle 4 of 8 units. Its end stops are white with
                        // alpha 0, so the fade over the outer 77 units changes opacity and not
                        // hue.
                        p.horizontalGradient(0, 2, p.w(), 4,
                                             {{0, Palette::withAlpha(Palette::white, 0)}, {0.15f, Palette::withAlpha(Palette::white, 0.8f)},
                                              {0.85f, Palette::withAlpha(Palette::white, 0.8f)}, {1, Palette::withAlpha(Palette::white, 0)}});
                    }});
    jobs.push_back({"whiteLine.png", 8, 128, 2, Palette::clear, [](Painter& p) {
                        // The same fade turned upright, over 25.6 units at either end.
                        p.verticalGradient(2, 0, 4, p.h(),
                                           {{0, Palette::withAlpha(Palette::white, 0)}, {0.2f, Palette::withAlpha(Palette::white, 0.7f)},
                                            {0.8f, Palette::withAlpha(Palette::white, 0.7f)}, {1, Palette::withAlpha(Palette::white, 0)}});
                    }});
    jobs.push_back({"dm_windowInviteTop.png", 720, 120, 3, Palette::clear, [](Painter& p) {
                        // The shape is 30 taller than the picture and its radius is 30, so the
                        // lower corners fall outside and the bottom edge is square.
                        p.roundRect(0, 0, p.w(), p.h() + 30, 30, Palette::navy);
                        p.rect(0, p.h() - 3, p.w(), 3, Palette::coral);
                    }});
    // Stretched to the list's size: a small picture is enough.
    jobs.push_back({"dm_windowInvite.png", 360, 500, 2, Palette::clear, [](Painter& p) {
                        p.beginClipRect(0, 0, p.w(), p.h());
                        // Here the top is cut instead: the shape starts at -20 and its corners end
                        // at -5, outside the clip, leaving a square top and rounded bottom
                        // corners.
                        p.roundRect(0, -20, p.w(), p.h() + 20, 15, Palette::withAlpha(Palette::night, 0.82f));
                        p.endClip();
                    }});
    jobs.push_back({"share_tab.png", 320, 120, 3, Palette::clear, [](Painter& p) {
                        p.roundRect(0, 0, p.w(), p.h() + 40, 40, Palette::rgb(50, 50, 50));
                        // The outline also runs past the bottom edge, so the sides stay open there
                        // and no line closes the tab.
                        p.roundRectOutline(1.5f, 1.5f, p.w() - 3, p.h() + 40, 40, 3, Palette::rgb(230, 230, 230));
                        p.roundRect(p.w() / 2 - 40, 18, 80, 8, 4, Palette::withAlpha(Palette::white, 0.5f));
                    }});
    jobs.push_back({"scrollThumb.png", 32, 32, 2, Palette::clear, [](Painter& p) {
                        // The bar's x, width and alpha match those in scrollThumb_end.png, so the
                        // two join without a step. Change them together.
                        p.rect(8, 0, 16, p.h(), Palette::withAlpha(Palette::white, 0.75f));
                    }});
    jobs.push_back({"scrollThumb_end.png", 32, 16, 4, Palette::clear, [](Painter& p) {
                        p.beginClipRect(0, 0, p.w(), p.h());
                        // The shape is twice as high as the picture, so the clip keeps the rounded
                        // top and cuts the lower half.
                        p.roundRect(8, 0, 16, 32, 8, Palette::withAlpha(Palette::white, 0.75f));
                        p.endClip();
                    }});
    jobs.push_back({"pbEdit_topBar.png", 1080, 250, 1, Palette::clear, [](Painter& p) {
                        p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(58, 60, 72)}, {1, Palette::rgb(40, 41, 50)}});
                        p.rect(0, p.h() - 4, p.w(), 4, Palette::coral);
                    }});
    jobs.push_back({"pbEdit_imageTrayTop.png", 1080, 60, 1, Palette::clear, [](Painter& p) {
                        p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(56, 78, 168)}, {1, Palette::rgb(36, 50, 120)}});
                        p.rect(0, 0, p.w(), 2, Palette::withAlpha(Palette::white, 0.3f));
                    }});
    jobs.push_back({"pbEdit_imageTray.png", 1080, 230, 1, Palette::clear, [](Painter& p) {
                        // The quick change over the first 23 units reads as a shadow along the top
                        // edge.
                        p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(30, 31, 38)}, {0.1f, Palette::rgb(44, 45, 54)},
                                                                {1, Palette::rgb(52, 53, 62)}});
                    }});
    jobs.push_back({"postFacebook_header.png", 1080, 200, 2, Palette::clear, [](Painter& p) {
                        p.horizontalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(52, 82, 150)}, {1, Palette::rgb(74, 110, 190)}});
                        Glyphs::share(p, 110, p.h() / 2, 110, Palette::white);
                        // The anchor (0, 0.5) makes x = 200 the left edge of the text, 35 units
                        // right of the glyph, which ends at 165.
                        p.text("Share your Quillet", Palette::bold, 64, 200, p.h() / 2, Palette::white, Vec2(0, 0.5f));
                    }});
}
