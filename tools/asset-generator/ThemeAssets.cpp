// The four event themes: for each, the preview, title banner, signature background (phone
// and tablet), signature frame, the three photobook pages and the three photo borders.
#include "AssetCatalogue.h"
#include "AssetNames.h"
#include "Brand.h"
#include "Glyphs.h"
#include "Palette.h"

#include <cmath>

using engine::Color4F;
using engine::Vec2;

namespace {

// One record holds what sets a theme apart, and the drawing functions below take it instead of a
// theme number. The table in style() fills it by position, so a new or moved field means changing
// each row there.
struct ThemeStyle {
    std::string word;     // as in the file names
    std::string title;    // shown on the preview
    const char* font;
    // paper tints the generated paper and line draws frames and writing lines. The other three
    // colour decorations, covers and borders.
    Color4F deep, bright, accent, paper, line;
    // The banner gradient runs left, right, left: bannerLeft is the colour of both ends and
    // bannerRight that of the middle.
    Color4F bannerLeft, bannerRight;
    Color4F coverText; // the photobook front title colour
    // The switches below treat 3 as their default case, so a new value would draw leaves and a
    // candle until it gets cases of its own.
    int motif;         // 0 stars, 1 confetti and balloons, 2 rings and hearts, 3 leaves and candle
};

// The table is static, so the returned reference stays valid for the jobs that keep it. theme must
// be 0..3, as the index is not checked.
const ThemeStyle& style(int theme) {
    static const ThemeStyle styles[4] = {
        {"Standard", "Standard Blue", Palette::bold, Palette::rgb(28, 58, 128), Palette::rgb(70, 140, 230),
         Palette::rgb(120, 200, 250), Palette::rgb(240, 246, 253), Palette::rgb(44, 84, 170),
         Palette::rgb(30, 70, 150), Palette::rgb(70, 130, 220), Palette::white, 0},
        {"Birthday", "Birthday", Palette::bold, Palette::rgb(190, 40, 110), Palette::rgb(255, 110, 92),
         Palette::rgb(250, 196, 60), Palette::rgb(255, 249, 238), Palette::rgb(236, 86, 100),
         Palette::rgb(232, 70, 120), Palette::rgb(255, 140, 70), Palette::white, 1},
        {"Wedding", "Wedding", Palette::script, Palette::rgb(150, 118, 70), Palette::rgb(214, 182, 120),
         Palette::rgb(236, 214, 170), Palette::rgb(253, 250, 243), Palette::rgb(190, 156, 96),
         Palette::rgb(176, 140, 84), Palette::rgb(212, 178, 116), Palette::white, 2},
        {"Memorial", "Memorial", Palette::serif, Palette::rgb(82, 72, 62), Palette::rgb(140, 124, 106),
         Palette::rgb(176, 190, 160), Palette::rgb(242, 238, 230), Palette::rgb(117, 102, 87),
         Palette::rgb(92, 80, 68), Palette::rgb(128, 112, 96), Palette::rgb(117, 102, 87), 3},
    };
    return styles[theme];
}

float rnd(std::uint32_t seed, int i) { return Brand::noise(seed, static_cast<std::uint32_t>(i)); }

// Small decorations scattered over a rectangle; `density` per 100x100 area.
void scatter(Painter& p, const ThemeStyle& s, float x, float y, float w, float h, float density, float size,
             float opacity, std::uint32_t seed) {
    // The count is rounded down: a 720 x 72 band at density 1.4 gives 7.26, so 7 shapes, and a
    // very small area may get none.
    int count = static_cast<int>(w * h / 10000.0f * density);
    const Color4F colours[4] = {s.bright, s.accent, s.line, s.deep};
    for (int i = 0; i < count; ++i) {
        // One call uses the seeds from seed to seed + 3 for x, y, size and angle. The same seed
        // and rectangle size repeat the same pattern.
        float px = x + rnd(seed, i) * w, py = y + rnd(seed + 1, i) * h;
        // A noise value of 0.5 gives exactly the requested size.
        float k = size * (0.6f + 0.8f * rnd(seed + 2, i));
        Color4F c = Palette::withAlpha(colours[i % 4], opacity);
        // Positions are centres, so shapes can reach over the rectangle's edge. A caller that
        // needs a hard edge must set a clip first, as banner() does.
        switch (s.motif) {
        case 0:
            if (i % 3 == 0) Glyphs::star(p, px, py, k * 1.6f, c);
            else p.circle(px, py, k * 0.3f, c);
            break;
        case 1: p.roundRectRotated(px, py, k * 0.5f, k * 0.9f, k * 0.12f, rnd(seed + 3, i) * 180, c); break;
        case 2:
            // Colours cycle by i % 4, so the even-numbered hearts get bright or line and the dots
            // get accent or deep.
            if (i % 2 == 0) Glyphs::heart(p, px, py, k * 1.2f, c);
            else p.circle(px, py, k * 0.22f, c);
            break;
        default: p.roundRectRotated(px, py, k * 0.45f, k * 1.1f, k * 0.22f, rnd(seed + 3, i) * 180, c); break;
        }
    }
}

// The theme's emblem, for covers and previews.
void emblem(Painter& p, const ThemeStyle& s, float cx, float cy, float size, Color4F c) {
    // Offsets and sizes are multiples of size, so the emblem scales as a whole. c is the main
    // colour, but balloons, flame and leaves keep their own so that they stand out from it.
    switch (s.motif) {
    case 0:
        Glyphs::star(p, cx, cy, size, c);
        Glyphs::star(p, cx + size * 0.55f, cy - size * 0.35f, size * 0.35f, c);
        Glyphs::star(p, cx - size * 0.55f, cy - size * 0.25f, size * 0.25f, c);
        break;
    case 1: {
        const Color4F balloons[3] = {s.bright, s.accent, Palette::teal};
        for (int i = 0; i < 3; ++i) {
            // The balloons stand at -0.36, 0 and 0.36 of the size, with the middle one 0.12
            // higher.
            float bx = cx + (static_cast<float>(i) - 1) * size * 0.36f, by = cy - size * (i == 1 ? 0.18f : 0.06f);
            // Each string starts at the lower end of its balloon and runs to a shared knot below
            // the centre. It is drawn first so that the balloon covers its end.
            p.line(bx, by + size * 0.22f, cx, cy + size * 0.5f, size * 0.015f, c);
            p.ellipse(bx, by, size * 0.17f, size * 0.22f, balloons[i]);
            p.ellipse(bx - size * 0.05f, by - size * 0.08f, size * 0.04f, size * 0.06f, Palette::withAlpha(Palette::white, 0.6f));
        }
        break;
    }
    case 2:
        // The centres are 0.32 of the size apart and the radius is 0.26, so the two rings overlap
        // as if linked.
        p.ring(cx - size * 0.16f, cy, size * 0.26f, size * 0.06f, c);
        p.ring(cx + size * 0.16f, cy, size * 0.26f, size * 0.06f, c);
        Glyphs::heart(p, cx, cy - size * 0.42f, size * 0.24f, c);
        break;
    default:
        // A candle with its flame between two sprigs of leaves.
        p.roundRect(cx - size * 0.09f, cy - size * 0.1f, size * 0.18f, size * 0.5f, size * 0.03f, c);
        // The flame's lower end is at -0.12 and the candle's top at -0.1, which leaves a small gap
        // between them.
        p.ellipse(cx, cy - size * 0.24f, size * 0.06f, size * 0.12f, Palette::rgb(250, 210, 120));
        // side takes the values -1 and 1 and mirrors both the position and the tilt of the leaves.
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < 4; ++i) {
                // As t goes from 0 to 1 the leaves climb from 0.36 below the centre to 0.04 above
                // it, moving outward from 0.22 to 0.38.
                float t = static_cast<float>(i) / 3.0f;
                float lx = cx + static_cast<float>(side) * size * (0.22f + 0.16f * t), ly = cy + size * (0.36f - 0.4f * t);
                p.roundRectRotated(lx, ly, size * 0.08f, size * 0.2f, size * 0.04f,
                                   static_cast<float>(side) * (40 + 10 * t), Palette::withAlpha(s.accent, 1));
            }
        break;
    }
}

void signatureBackground(Painter& p, const ThemeStyle& s, std::uint32_t seed) {
    // Paper is made at half size from integer pixel counts and stretched over the canvas: 777 rows
    // become 388, then 777 again.
    p.image(Brand::paper(p.width() / 2, p.height() / 2, s.paper, 0.025f, seed), 0, 0, p.w(), p.h());
    // Decoration only near the edges, faint, so that the writing stays clear.
    float band = std::min(p.w(), p.h()) * 0.1f;
    // The two bands use seeds 10 apart, so the top and bottom patterns differ.
    scatter(p, s, 0, 0, p.w(), band, 1.4f, band * 0.45f, 0.32f, seed + 10);
    scatter(p, s, 0, p.h() - band, p.w(), band, 1.4f, band * 0.45f, 0.32f, seed + 20);
    // Faint writing lines, as on a note card.
    for (int i = 0; i < 4; ++i)
        p.rect(p.w() * 0.12f, p.h() * (0.46f + 0.12f * static_cast<float>(i)), p.w() * 0.76f, std::max(1.5f, p.h() * 0.003f),
               Palette::withAlpha(s.line, 0.13f));
    // A faint tint fades out by 30% of the height and returns after 70%, leaving the middle
    // untouched.
    p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::withAlpha(s.line, 0.06f)}, {0.3f, Palette::withAlpha(s.line, 0)},
                                            {0.7f, Palette::withAlpha(s.line, 0)}, {1, Palette::withAlpha(s.line, 0.08f)}});
}

void signatureFrame(Painter& p, const ThemeStyle& s) {
    float w = p.w(), h = p.h(), m = 16;
    p.roundRectOutline(m, m, w - 2 * m, h - 2 * m, 22, 9, s.line);
    // The inner outline is moved in by 22 on each side, hence 44 off the width and height. The two
    // offsets must change together to keep the gap even.
    p.roundRectOutline(m + 22, m + 22, w - 2 * m - 44, h - 2 * m - 44, 12, 3, Palette::withAlpha(s.line, 0.6f));
    // Corner ornaments.
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit of corner picks left or right and the next one top or bottom: 0 is top left,
        // 1 top right, 2 bottom left, 3 bottom right.
        bool right = corner % 2, bottom = corner / 2;
        float cx = right ? w - m - 70 : m + 70, cy = bottom ? h - m - 70 : m + 70;
        // dx and dy point from the corner towards the middle, so one set of offsets serves four
        // corners.
        float dx = right ? -1.0f : 1.0f, dy = bottom ? -1.0f : 1.0f;
        switch (s.motif) {
        case 0:
            Glyphs::star(p, cx, cy, 80, s.bright);
            Glyphs::star(p, cx + dx * 62, cy - dy * 8, 34, s.accent);
            break;
        case 1:
            p.circle(cx, cy, 22, s.bright);
            p.circle(cx + dx * 44, cy, 11, s.accent);
            p.circle(cx, cy + dy * 44, 11, Palette::teal);
            // The product dx * dy gives 45 degrees at top left and bottom right and -45 at the
            // other two, so the tilts mirror each other.
            p.roundRectRotated(cx + dx * 40, cy + dy * 40, 10, 24, 4, 45 * dx * dy, s.deep);
            break;
        case 2:
            Glyphs::heart(p, cx, cy, 70, s.line);
            p.arc(cx + dx * 70, cy - dy * 10, 34, 200, 340, 4, s.line);
            break;
        default: {
            // A sprig of leaves growing from the corner along the diagonal.
            float theta = std::atan2(dy, dx) * 57.29578f;
            p.line(cx - dx * 40, cy - dy * 40, cx + dx * 62, cy + dy * 62, 5, s.deep);
            for (int i = 0; i < 3; ++i) {
                // Leaf pairs start at -26, 8 and 42 along the stem, within its range of -40 to 62.
                float t = -26 + 34 * static_cast<float>(i);
                for (float side : {-1.0f, 1.0f}) {
                    float leaf = theta + side * 40;
                    // Each leaf's centre lies 22 units from the stem in the leaf's own direction.
                    // At top left the pair points to 5 and 85 degrees.
                    float lx = cx + dx * t + std::cos(leaf / 57.29578f) * 22, ly = cy + dy * t + std::sin(leaf / 57.29578f) * 22;
                    // At angle 0 the leaf stands upright, with its 46 side vertical, so 90 is
                    // taken off to turn its length along the wanted direction.
                    p.roundRectRotated(lx, ly, 20, 46, 10, leaf - 90, s.accent);
                }
            }
            // The tip leaf's centre is 110 units along the diagonal. Half its length is 23, so it
            // begins at 87, where the stem ends.
            p.roundRectRotated(cx + dx * 78, cy + dy * 78, 20, 46, 10, theta - 90, s.accent);
            break;
        }
        }
    }
    if (s.motif == 2 || s.motif == 3) {
        // A small centred flourish at the top.
        p.arc(w / 2 - 50, m, 50, 0, 180, 5, s.line);
        p.arc(w / 2 + 50, m, 50, 0, 180, 5, s.line);
    }
}

void banner(Painter& p, const ThemeStyle& s) {
    float w = p.w(), h = p.h();
    // The wedding banner gets half its height as radius and so has round ends. The clip shapes the
    // gradient, the highlight and any scattered shapes.
    p.beginClipRoundRect(2, 2, w - 4, h - 4, s.motif == 2 ? h / 2 : 10);
    p.horizontalGradient(0, 0, w, h, {{0, s.bannerLeft}, {0.5f, s.bannerRight}, {1, s.bannerLeft}});
    p.rect(0, 0, w, h * 0.45f, Palette::withAlpha(Palette::white, 0.1f));
    // Must stay inside the clip, since shapes near the edge reach past it. At 1200 x 90 this draws
    // 64 shapes, and the stars below 32.
    if (s.motif == 1) scatter(p, s, 0, 0, w, h, 6, 16, 0.35f, 77);
    if (s.motif == 0) scatter(p, s, 0, 0, w, h, 3, 14, 0.3f, 78);
    p.endClip();
    // Drawn after the clip ends, 9 units in. The wedding radius of h / 2 - 9 is half the outline's
    // own height, so its ends stay round and parallel to the banner's.
    p.roundRectOutline(10, 9, w - 20, h - 18, s.motif == 2 ? h / 2 - 9 : 6, 2, Palette::withAlpha(Palette::white, 0.5f));
}

void coverPage(Painter& p, const ThemeStyle& s, bool front) {
    float w = p.w(), h = p.h();
    if (s.motif == 3) {
        // The memorial title is dark: a light cover.
        p.image(Brand::paper(static_cast<int>(w) / 2, static_cast<int>(h) / 2, Palette::rgb(236, 230, 218), 0.03f, 5), 0, 0, w, h);
        p.rect(0, 0, w, h * 0.06f, s.bannerLeft);
        p.rect(0, h * 0.94f, w, h * 0.06f, s.bannerLeft);
    } else {
        p.verticalGradient(0, 0, w, h, {{0, s.bannerRight}, {1, s.deep}});
        // The back cover has half the front's density, 22 shapes against 44 on a 1000 x 739 page,
        // and another seed.
        p.glow(w * 0.8f, h * 0.2f, w * 0.5f, Palette::withAlpha(s.accent, 0.3f));
        scatter(p, s, 0, 0, w, h, front ? 0.6f : 0.3f, 40, 0.35f, front ? 31 : 32);
    }
    // The ornament must contrast with the cover: dark on the light memorial paper, white on the
    // gradients.
    Color4F ornament = s.motif == 3 ? s.deep : Palette::white;
    p.roundRectOutline(w * 0.04f, h * 0.05f, w * 0.92f, h * 0.9f, 12, 3, Palette::withAlpha(ornament, 0.6f));
    // The title sits in the middle band between the main picture and the venue picture:
    // the emblems flank it.
    if (front) {
        const float e = h * 0.13f;
        // Each emblem sits at the centre of a box twice its size, which leaves room for parts that
        // reach outward. Inside the box coordinates start at 0, hence the centre (e, e).
        for (float x : {w * 0.1f, w * 0.9f})
            p.inset(x - e, h * 0.67f - e, 2 * e, 2 * e, 3, [&s, e, ornament](Painter& q) { emblem(q, s, e, e, e, ornament); });
    } else {
        // The memorial footer needs a light colour although its cover is light: at 0.972 h it lies
        // on the dark band that starts at 0.94 h.
        Color4F footer = s.motif == 3 ? Palette::rgb(236, 228, 212) : Palette::white;
        p.text("Made with Zedezada", Palette::regular, 20, w / 2, h * 0.972f, Palette::withAlpha(footer, 0.8f));
    }
}

void middlePage(Painter& p, const ThemeStyle& s) {
    float w = p.w(), h = p.h();
    p.image(Brand::paper(static_cast<int>(w) / 2, static_cast<int>(h) / 2, s.paper, 0.025f, 9), 0, 0, w, h);
    p.roundRectOutline(w * 0.025f, h * 0.035f, w * 0.95f, h * 0.93f, 8, 3, Palette::withAlpha(s.line, 0.45f));
    // The strips are 0.03 h high and the outline starts at 0.035 h, so the shapes' centres stay
    // outside it and the page's middle is left free.
    scatter(p, s, 0, 0, w, h * 0.03f, 4, 12, 0.35f, 41);
    scatter(p, s, 0, h * 0.97f, w, h * 0.03f, 4, 12, 0.35f, 42);
}

void border(Painter& p, const ThemeStyle& s) {
    // The band follows the shorter side, so portrait and landscape borders are equally thick:
    // 20.25 at 450 x 600, and 27 at 600 x 600.
    float w = p.w(), h = p.h(), band = std::min(w, h) * 0.045f;
    Color4F fill = s.motif == 0 ? Palette::white : s.motif == 1 ? s.bright : s.motif == 2 ? s.bright : s.deep;
    Color4F inner = s.motif == 0 ? s.line : s.motif == 3 ? Palette::rgb(236, 228, 212) : Palette::white;
    // The final true keeps the area outside this rectangle, so the full-size fill below colours
    // the frame and leaves the photo's window transparent.
    p.beginClipRect(band, band, w - 2 * band, h - 2 * band, true);
    p.rect(0, 0, w, h, fill);
    if (s.motif == 1) {
        for (float x = band / 2; x < w; x += band * 1.6f) {
            p.circle(x, band / 2, band * 0.22f, Palette::withAlpha(Palette::white, 0.85f));
            p.circle(x, h - band / 2, band * 0.22f, Palette::withAlpha(Palette::white, 0.85f));
        }
        // The side dots start one step of 1.6 bands below the corner dot at half a band. Starting
        // in the corner would paint that translucent dot twice and make it brighter.
        for (float y = band * 2.1f; y < h - band; y += band * 1.6f) {
            p.circle(band / 2, y, band * 0.22f, Palette::withAlpha(Palette::white, 0.85f));
            p.circle(w - band / 2, y, band * 0.22f, Palette::withAlpha(Palette::white, 0.85f));
        }
    }
    if (s.motif == 2) p.rect(0, 0, w, h / 2, Palette::withAlpha(Palette::white, 0.15f));
    p.endClip();
    // Drawn after the clip ends, near the band's inner edge. Twice 0.82 is 1.64, which keeps the
    // line equally far from all four sides.
    p.roundRectOutline(band * 0.82f, band * 0.82f, w - band * 1.64f, h - band * 1.64f, 0, band * 0.16f, inner);
    // A thin dark edge keeps the white border visible on a light background.
    p.roundRectOutline(1, 1, w - 2, h - 2, 0, 2, Palette::withAlpha(Palette::night, 0.25f));
}

void preview(Painter& p, const ThemeStyle& s) {
    float w = p.w(), h = p.h();
    // The top third is the photo, the rest the signature area with banner and writing.
    float photo = h * 0.42f;
    // The photo part is 0.42 of the height, 126 of 300 units, and the signature area fills the
    // other 174.
    p.verticalGradient(0, 0, w, photo, {{0, s.bannerRight}, {1, s.deep}});
    emblem(p, s, w / 2, photo * 0.55f, photo * 0.6f, s.motif == 3 ? Palette::rgb(236, 228, 212) : Palette::white);
    p.image(Brand::paper(100, 80, s.paper, 0.02f, 51), 0, photo, w, h - photo);
    p.beginClipRoundRect(w * 0.04f, photo + h * 0.03f, w * 0.92f, h * 0.1f, s.motif == 2 ? h * 0.05f : 4);
    // The gradient covers the whole canvas, but the clip shows it in the title strip alone.
    p.horizontalGradient(0, 0, w, h, {{0, s.bannerLeft}, {0.5f, s.bannerRight}, {1, s.bannerLeft}});
    p.endClip();
    // The width limit of 0.8 w is less than the strip's 0.92 w, so a long title shrinks before it
    // reaches the ends.
    float font = p.fitText(s.title, s.font, h * 0.07f, w * 0.8f);
    // The strip spans 0.03 h to 0.13 h below the photo, so 0.08 h is its middle.
    p.text(s.title, s.font, font, w / 2, photo + h * 0.08f, Palette::white);
    p.roundRectOutline(w * 0.06f, photo + h * 0.16f, w * 0.88f, h - photo - h * 0.2f, 6, 2, Palette::withAlpha(s.line, 0.7f));
    Glyphs::squiggle(p, w * 0.22f, photo + h * 0.27f, w * 0.56f, h * 0.16f, h * 0.014f, Palette::ink);
}

AssetJob job(const std::string& name, int w, int h, int ss, std::function<void(Painter&)> draw) {
    // JPEG has no transparency, so it gets a white base and other names a clear one. The length
    // test keeps size() - 4 from wrapping round on short names. The match is case-sensitive.
    bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    return {name, w, h, ss, jpeg ? Palette::white : Palette::clear, std::move(draw)};
}

} // namespace

// Adds eleven jobs for each of the four themes. The lambdas may hold s by reference because it
// refers to the static table; the seed is a local of the loop and has to be copied.
void AssetCatalogue::addThemes(std::vector<AssetJob>& jobs) {
    for (int theme = 0; theme < 4; ++theme) {
        const ThemeStyle& s = style(theme);
        const std::string prefix = "theme_" + s.word + "_";
        // The first theme alone has PNG signature backgrounds, so code that loads them must choose
        // the extension by theme.
        const std::string ext = theme == 0 ? ".png" : ".jpg";
        // Themes get seeds 100, 110, 120 and 130, and the tablet picture adds 1 so that it does
        // not repeat the phone's pattern.
        const std::uint32_t seed = 100 + static_cast<std::uint32_t>(theme) * 10;
        jobs.push_back(job(prefix + "preview.jpg", 400, 300, 3, [&s](Painter& p) { preview(p, s); }));
        jobs.push_back(job(prefix + "titleBanner.png", 1200, 90, 2, [&s](Painter& p) { banner(p, s); }));
        // Phone cards are about square; tablet cards wider (the picture is stretched to fit).
        // Paper and faint decorations: no oversampling needed.
        jobs.push_back(job(prefix + "signatureBackground" + ext, 720, 728, 1,
                           [&s, seed](Painter& p) { signatureBackground(p, s, seed); }));
        jobs.push_back(job(prefix + "signatureBackground_tablet" + ext, 1024, 777, 1,
                           [&s, seed](Painter& p) { signatureBackground(p, s, seed + 1); }));
        jobs.push_back(job(prefix + "signatureFrame.png", 1000, 900, 2, [&s](Painter& p) { signatureFrame(p, s); }));
        // Photobook pages keep the 11.5 x 8.5 proportion of the hard cover.
        jobs.push_back(job(prefix + "pbEdit_front.jpg", 1000, 739, 1, [&s](Painter& p) { coverPage(p, s, true); }));
        // 1000 x 8.5 / 11.5 is 739.1, hence the page height of 739.
        jobs.push_back(job(prefix + "pbEdit_back.jpg", 1000, 739, 1, [&s](Painter& p) { coverPage(p, s, false); }));
        jobs.push_back(job(prefix + "pbEdit_middle.jpg", 1000, 739, 1, [&s](Painter& p) { middlePage(p, s); }));
        // Straight bands: only the dotted birthday border needs oversampling.
        const int borderSamples = s.motif == 1 ? 2 : 1;
        // One function draws the three shapes, taking its measures from the canvas size.
        jobs.push_back(job(prefix + "borderSquare.png", 600, 600, borderSamples, [&s](Painter& p) { border(p, s); }));
        jobs.push_back(job(prefix + "borderPortrait.png", 450, 600, borderSamples, [&s](Painter& p) { border(p, s); }));
        jobs.push_back(job(prefix + "borderLandscape.png", 600, 450, borderSamples, [&s](Painter& p) { border(p, s); }));
    }
}
