// The demonstration event's pages and cards, its wish list, and the branded pictures that
// stand in for an event's own sidebar, venue and logo.
#include "AssetCatalogue.h"
#include "AssetNames.h"
#include "Brand.h"
#include "Glyphs.h"
#include "Palette.h"

#include <array>
#include <cmath>
#include <cstdio>

using engine::Color4F;
using engine::Vec2;

namespace {

// A small photo: sky, sun and two hills, in the given colours.
void photo(Painter& p, float x, float y, float w, float h, Color4F sky, Color4F hill, std::uint32_t seed) {
    // The hills are ellipses centred below the lower edge, so without the clip they would spill
    // out of the photo.
    p.beginClipRect(x, y, w, h);
    p.verticalGradient(x, y, w, h, {{0, sky}, {1, Palette::rgb(255, 226, 190)}});
    // The seed sets how far across the sun stands, between a quarter and three quarters of the
    // width. The same seed gives the same photo each time.
    p.circle(x + w * (0.25f + 0.5f * Brand::noise(seed, 1)), y + h * 0.35f, h * 0.14f, Palette::rgb(255, 236, 160));
    p.ellipse(x + w * 0.25f, y + h * 1.05f, w * 0.55f, h * 0.45f, hill);
    // Scaling by 200 instead of 255 makes the second hill about a fifth darker than the first, so
    // the two stay apart: a channel of 90 becomes 70.
    p.ellipse(x + w * 0.8f, y + h * 1.1f, w * 0.5f, h * 0.5f, Palette::rgb(
        static_cast<int>(hill.r * 200), static_cast<int>(hill.g * 200), static_cast<int>(hill.b * 200)));
    p.endClip();
}

// A finished card: photo on top, banner, handwriting on paper.
void miniCard(Painter& p, float x, float y, float w, float h, Color4F banner, std::uint32_t seed) {
    // A soft border 3 pixels wide on each side, drawn first so that the paper covers its middle.
    p.roundRect(x - 3, y - 3, w + 6, h + 6, 10, Palette::withAlpha(Palette::night, 0.25f));
    p.rect(x, y, w, h, Palette::paper);
    photo(p, x, y, w, h * 0.45f, Palette::rgb(120, 170, 235), Palette::rgb(90, 170, 120), seed);
    // The banner runs from 0.48 to 0.56 of the height, between the photo, which ends at 0.45, and
    // the handwriting, which starts at 0.64. Its text is centred at 0.52.
    p.rect(x + w * 0.04f, y + h * 0.48f, w * 0.92f, h * 0.08f, banner);
    p.text("Zedezada Demo Party", Palette::bold, h * 0.04f, x + w / 2, y + h * 0.52f, Palette::white);
    // The stroke follows the card's height but never goes below 2 pixels, so writing stays visible
    // on small cards. A height of 300 gives 3.6.
    Glyphs::squiggle(p, x + w * 0.15f, y + h * 0.64f, w * 0.7f, h * 0.2f, std::max(2.0f, h * 0.012f), Palette::ink);
}

void phone(Painter& p, float cx, float cy, float w, float h) {
    p.roundRect(cx - w / 2, cy - h / 2, w, h, w * 0.12f, Palette::rgb(16, 18, 30));
    // The screen is 88 percent of the body. A 300 by 560 phone has a screen 264 wide that starts
    // 132 left of the centre and about 246 above it, and illustration() uses those numbers
    // directly.
    p.roundRect(cx - w * 0.44f, cy - h * 0.44f, w * 0.88f, h * 0.88f, w * 0.05f, Palette::paper);
    p.roundRect(cx - w * 0.1f, cy - h * 0.475f, w * 0.2f, h * 0.012f, h * 0.006f, Palette::rgb(60, 62, 80));
}

// The next page is reached by a swipe that starts near the top, the one before by a swipe
// that starts near the bottom: small chevrons mark both places.
void swipeHints(Painter& p, bool hasNext, Color4F colour) {
    auto hint = [&p, colour](float y, Glyphs::Direction d) {
        // Each chevron gets a 60 pixel square of its own with four times oversampling, because the
        // pages themselves are drawn at 1x. Inside the square, 30, 30 is the centre.
        p.inset(p.w() / 2 - 30, y - 30, 60, 60, 4, [colour, d](Painter& q) {
            Glyphs::chevron(q, 30, 30, 46, Palette::withAlpha(colour, 0.6f), d, 0.12f);
        });
    };
    // The upper chevron is left out on a last page, while the lower one is drawn regardless of the
    // page. At a height of 1280 they sit near 147 and 1222.
    if (hasNext) hint(p.h() * 0.115f, Glyphs::Direction::Down);
    hint(p.h() * 0.955f, Glyphs::Direction::Up);
}

// Holds plain pointers, which is fine for the string literals used here because they live as long
// as the program.
struct Page {
    const char* title;
    const char* text;
    // Selects a case in illustration(). Numbers outside 0 to 3 get the default drawing, which is
    // how page number 4 gets its picture.
    int picture; // what the page shows
};

// What a demonstration page shows, centred in its picture area.
void illustration(Painter& p, int picture) {
    float cx = p.w() / 2, cy = p.h() / 2;
    switch (picture) {
    case 0:
        // A fanned hand of three cards, the middle one on top.
        for (int i : {0, 2, 1}) {
            // Gives -1, 0 and 1 for the left, middle and right card. It moves them 130 pixels
            // apart, lowers the outer two by 20 and tilts them by -12 and 12 degrees, while the
            // middle one stays upright.
            float k = static_cast<float>(i) - 1;
            p.inset(cx - 110 + k * 130, cy - 170 + std::abs(k) * 20, 220, 320, 1, [i](Painter& q) {
                miniCard(q, 10, 10, 200, 300, i == 1 ? Palette::coral : Palette::indigo, 60 + static_cast<std::uint32_t>(i));
            }, k * 12);
        }
        break;
    case 1:
        phone(p, cx, cy, 300, 560);
        // Placed to fill the upper part of the phone's screen, so its numbers depend on the 300 by
        // 560 phone drawn just before.
        photo(p, cx - 132, cy - 246, 264, 240, Palette::rgb(110, 160, 230), Palette::rgb(80, 160, 110), 7);
        Glyphs::camera(p, cx, cy + 120, 120, Palette::indigo);
        break;
    case 2:
        phone(p, cx, cy, 300, 560);
        // The writing area has the width of the screen and ends about 92 pixels above its lower
        // edge.
        p.rect(cx - 132, cy - 246, 264, 400, Palette::rgb(240, 246, 253));
        Glyphs::squiggle(p, cx - 110, cy - 80, 220, 90, 7, Palette::ink);
        Glyphs::brush(p, cx + 90, cy + 40, 90, Palette::coral);
        break;
    case 3:
        phone(p, cx, cy, 300, 560);
        for (int i = 0; i < 3; ++i) {
            // Rows are 100 high and start 120 apart, which leaves gaps of 20. The last one ends at
            // cy + 110, well inside the screen.
            float y = cy - 230 + 120 * static_cast<float>(i);
            p.roundRect(cx - 120, y, 240, 100, 12, Palette::rgb(236, 238, 246));
            Glyphs::gift(p, cx - 76, y + 50, 70, i == 0 ? Palette::coral : Palette::indigo);
            p.roundRect(cx - 20, y + 30, 110, 14, 7, Palette::lightGrey);
            p.roundRect(cx - 20, y + 56, 70, 14, 7, Palette::lightGrey);
        }
        break;
    default:
        miniCard(p, cx - 120, cy - 200, 240, 360, Palette::teal, 9);
        Glyphs::paperPlane(p, cx + 150, cy - 200, 140, Palette::white);
        break;
    }
}

// The index counts from zero and must be below count. The gifts flag changes the small heading and
// nothing else, so both series share one layout.
void demoPage(Painter& p, const Page& page, int index, int count, bool gifts) {
    float w = p.w(), h = p.h();
    // Covers the entire page, so it has to come before everything else.
    Brand::backdrop(p, 0, 0, w, h);
    p.text(gifts ? "Demo Party: gifts" : "Demo Party: cards", Palette::bold, 30, w / 2, h * 0.06f,
           Palette::withAlpha(Palette::white, 0.7f));
    // The illustration, oversampled on its own (the page itself is drawn at 1x).
    p.inset(w / 2 - 260, h * 0.38f - 310, 520, 620, 2, [&page](Painter& p) { illustration(p, page.picture); });
    p.text(page.title, Palette::bold, p.fitText(page.title, Palette::bold, 58, w * 0.9f), w / 2, h * 0.7f, Palette::white);
    p.paragraph(page.text, Palette::regular, 32, w / 2, h * 0.75f, w * 0.82f, Palette::withAlpha(Palette::white, 0.85f));
    // Page dots.
    p.inset(0, h * 0.9f - 20, w, 40, 4, [index, count](Painter& p) {
        // Subtracting half of count - 1 centres the row: five dots stand at -68, -34, 0, 34 and 68
        // from the middle. The current page has the larger, fully opaque dot.
        for (int i = 0; i < count; ++i)
            p.circle(p.w() / 2 + (static_cast<float>(i) - (static_cast<float>(count) - 1) / 2) * 34, 20, i == index ? 9 : 6,
                     Palette::withAlpha(Palette::white, i == index ? 1.0f : 0.4f));
    });
    // With five pages, index 4 is the last and gets no hint for a next page.
    swipeHints(p, index + 1 < count, Palette::white);
}

// A gift card attached to a demonstration Quillet.
void giftCard(Painter& p, int position) {
    float w = p.w(), h = p.h();
    Brand::backdrop(p, 0, 0, w, h);
    const Color4F colours[4] = {Palette::coral, Palette::teal, Palette::indigo, Palette::gold};
    // Colour and amount use the same remainder, so they stay paired and repeat after four cards:
    // position 4 is coral with $25 again, like position 0.
    Color4F c = colours[position % 4];
    const int amounts[4] = {25, 50, 20, 40};
    p.text("A gift came with this Quillet", Palette::bold, 40, w / 2, h * 0.2f, Palette::white);
    // The card is drawn upright with its shadow and then turned a little.
    const float cw = w * 0.8f, ch = w * 0.5f;
    const std::string amount = "$" + std::to_string(amounts[position % 4]) + " gift card";
    // Gives each card its own number: position 0 ends in 4100 and position 9 in 4433.
    const std::string number = "No. 2053 " + std::to_string(4100 + position * 37);
    // The drawing area is 20 pixels larger than the card both ways. The card sits 4 pixels in, and
    // the shadow, moved to 12, 14, still ends inside. Card and shadow turn together because the
    // area is rotated as a whole.
    p.inset(w / 2 - cw / 2 - 4, h * 0.42f - ch / 2 - 4, cw + 20, ch + 20, 2, [=](Painter& q) {
        q.roundRect(12, 14, cw, ch, 28, Palette::withAlpha(Palette::night, 0.4f));
        q.roundRect(4, 4, cw, ch, 28, c);
        q.rect(4, 4 + ch * 0.62f, cw, ch * 0.12f, Palette::withAlpha(Palette::night, 0.25f));
        Glyphs::gift(q, 4 + cw * 0.2f, 4 + ch * 0.34f, 120, Palette::white);
        q.text("Hearthmart", Palette::bold, 48, 4 + cw * 0.66f, 4 + ch * 0.28f, Palette::white);
        q.text(amount, Palette::regular, 38, 4 + cw * 0.66f, 4 + ch * 0.46f, Palette::white);
        q.text(number, Palette::regular, 24, 4 + cw * 0.08f, 4 + ch * 0.86f, Palette::withAlpha(Palette::white, 0.8f),
               Vec2(0, 0.5f));
    }, -4);
    p.paragraph("Guests of the Demo Party can add a gift from the host's wish list to the card they send.",
                Palette::regular, 32, w / 2, h * 0.64f, w * 0.8f, Palette::withAlpha(Palette::white, 0.85f));
    // Position 0 alone has a second page, card12.jpg, so no other card shows the hint for a next
    // one.
    swipeHints(p, position == 0, Palette::white);
}

void thankYou(Painter& p) {
    float w = p.w(), h = p.h();
    // The paper is made at half the page's size and stretched, which makes the grain about two
    // pixels coarse.
    p.image(Brand::paper(360, 640, Palette::rgb(250, 246, 236), 0.04f, 21), 0, 0, w, h);
    p.text("Thank you!", Palette::script, 120, w / 2, h * 0.22f, Palette::coral);
    p.paragraph("Your gift and your card made the day. See you at the next party!", Palette::script, 54, w / 2, h * 0.33f,
                w * 0.8f, Palette::ink);
    p.inset(w * 0.25f, h * 0.5f, w * 0.5f, h * 0.36f, 3, [](Painter& q) {
        Glyphs::heart(q, q.w() / 2, q.h() * 0.3f, 180, Palette::coral);
        Glyphs::squiggle(q, q.w() * 0.1f, q.h() * 0.68f, q.w() * 0.8f, 70, 6, Palette::ink);
    });
    // This is the second and last page behind the first card, so there is no next one. The hint is
    // dark because the paper is light.
    swipeHints(p, false, Palette::ink);
}

void wishList(Painter& p) {
    float w = p.w(), h = p.h();
    p.roundRect(0, 0, w, h, 40, Palette::paper);
    // The clip repeats the panel's outline so that the coloured header keeps its rounded upper
    // corners. The header's lower edge stays straight because it ends at 300, far above the lower
    // corners.
    p.beginClipRoundRect(0, 0, w, h, 40);
    p.verticalGradient(0, 0, w, 300, {{0, Palette::rgb(255, 132, 110)}, {1, Palette::rgb(230, 84, 130)}});
    p.endClip();
    Glyphs::bag(p, 120, 150, 140, Palette::white);
    p.text("Wish List", Palette::bold, 84, 220, 120, Palette::white, Vec2(0, 0.5f));
    p.text("Zedezada Demo Party at Hearthmart", Palette::regular, 34, 222, 200, Palette::withAlpha(Palette::white, 0.9f),
           Vec2(0, 0.5f));
    struct Item {
        const char* name;
        const char* price;
        Color4F colour;
        // The same signature as the Glyphs functions in the table below, so they can be stored
        // without wrappers.
        void (*glyph)(Painter&, float, float, float, Color4F);
    };
    const std::array<Item, 6> items = {{
        {"Picture frame set", "$24.00", Palette::indigo, Glyphs::photos},
        {"Photo album", "$32.00", Palette::teal, Glyphs::book},
        {"Instant camera", "$69.00", Palette::coral, Glyphs::camera},
        {"Party candles", "$9.50", Palette::gold, Glyphs::star},
        {"Gift card", "$25.00", Palette::violet, Glyphs::gift},
        {"Tea for two", "$18.00", Palette::sky, Glyphs::heart},
    }};
    // Six rows of 240 pixels take the list from 360 to 1800, and the closing sentence starts at
    // 1820 on a picture 1920 high. A seventh row would push that sentence off the picture.
    float y = 360;
    for (const Item& item : items) {
        p.roundRect(40, y, w - 80, 210, 28, Palette::white);
        p.roundRectOutline(40, y, w - 80, 210, 28, 2, Palette::lightGrey);
        // The tinted square is 150 wide and starts at 70, so its centre is at 145, where the glyph
        // goes.
        p.roundRect(70, y + 30, 150, 150, 24, Palette::withAlpha(item.colour, 0.15f));
        item.glyph(p, 145, y + 105, 110, item.colour);
        // The name has w - 540 pixels, 360 here. Starting at 260 it ends by 620, which is 30
        // before the button at 650.
        p.text(item.name, Palette::bold, p.fitText(item.name, Palette::bold, 44, w - 540), 260, y + 80, Palette::ink,
               Vec2(0, 0.5f));
        p.text(item.price, Palette::regular, 38, 260, y + 140, Palette::grey, Vec2(0, 0.5f));
        // The button spans y + 70 to y + 140, so its word is centred at y + 105, level with the
        // glyph.
        p.roundRect(w - 250, y + 70, 170, 70, 35, item.colour);
        p.text("Give", Palette::bold, 34, w - 165, y + 105, Palette::white);
        y += 240;
    }
    p.paragraph("Pick a present for the hosts and send it with your Quillet.", Palette::regular, 34, w / 2, y + 20,
                w * 0.8f, Palette::grey);
}

} // namespace

void AssetCatalogue::addDemonstration(std::vector<AssetJob>& jobs) {
    // Static because the jobs run after this function has returned. The drawing functions below
    // use the table without capturing it, and demoPage() receives a reference into it.
    static const Page gifts[AssetNames::kDemoPages] = {
        {"Welcome to the Demo Party", "Look around: this event shows what Zedezada can do. Swipe up to go on.", 0},
        {"Take a photo", "Tap the photo area of the card to take a picture or pick one from your gallery.", 1},
        {"Write a message", "Tap below the photo and sign it with your finger, as on a real card.", 2},
        {"Add a gift", "Choose a present from the hosts' wish list at Hearthmart.", 3},
        {"Send it", "Your Quillet and your gift go straight to the hosts. Swipe down to go back.", 4},
    };
    // Uses the same five picture numbers as the gift pages, so both series show the same
    // illustrations with different words.
    static const Page cards[AssetNames::kDemoPages] = {
        {"Cards called Quillets", "Every guest turns a photo into a card with a handwritten note.", 0},
        {"Snap the moment", "Take the photo right at the party, or choose one you took earlier.", 1},
        {"Make it personal", "Brush and eraser let you write and fix your message.", 2},
        {"One gallery for all", "Every card lands in the event's gallery for everyone who was there.", 3},
        {"Keep it forever", "Turn the gallery into a printed photobook. Swipe down to go back.", 4},
    };
    for (int i = 0; i < AssetNames::kDemoPages; ++i) {
        // File names count from 1 while the table and the page dots count from 0. The loop
        // variable is captured by value, because each job has to remember its own page.
        jobs.push_back({"demoGift" + std::to_string(i + 1) + ".jpg", 720, 1280, 1, Palette::night,
                        [i](Painter& p) { demoPage(p, gifts[i], i, AssetNames::kDemoPages, true); }});
        jobs.push_back({"demoCard" + std::to_string(i + 1) + ".jpg", 720, 1280, 1, Palette::night,
                        [i](Painter& p) { demoPage(p, cards[i], i, AssetNames::kDemoPages, false); }});
    }
    for (int position = 1; position <= AssetNames::kDemoCardPositions; ++position) {
        // The position is 1 to 10 in the file name, and giftCard() takes it from zero. That makes
        // the first card position 0, the one with a next page.
        jobs.push_back({"card" + std::to_string(position) + "1.jpg", 720, 1280, 1, Palette::night,
                        [position](Painter& p) { giftCard(p, position - 1); }});
        // Has to follow the same rule as AssetNames::demoFiles(), which lists card12.jpg for the
        // first position and no other second page.
        if (position == 1) jobs.push_back({"card12.jpg", 720, 1280, 1, Palette::paper, thankYou});
    }

    // Transparent at the start, so the area outside the rounded panel stays clear in the PNG.
    jobs.push_back({"wishList.png", 900, 1920, 2, Palette::clear, wishList});
    jobs.push_back({"share_attachment.jpg", 400, 1200, 2, Palette::night, [](Painter& p) {
                        Brand::backdrop(p, 0, 0, p.w(), p.h());
                        Brand::mark(p, p.w() / 2, p.h() * 0.3f, 200);
                        p.text("Zedezada", Palette::bold, 64, p.w() / 2, p.h() * 0.43f, Palette::white);
                        p.paragraph("A Quillet: a photo with a handwritten message.", Palette::regular, 30, p.w() / 2,
                                    p.h() * 0.5f, p.w() * 0.8f, Palette::withAlpha(Palette::white, 0.85f));
                        // The button is 90 high and its radius is 45, which rounds the ends fully.
                        // Its word is centred 45 below the top edge, so the two lines must change
                        // together.
                        p.roundRect(p.w() * 0.12f, p.h() * 0.78f, p.w() * 0.76f, 90, 45, Palette::coral);
                        p.text("Make yours", Palette::bold, 36, p.w() / 2, p.h() * 0.78f + 45, Palette::white);
                    }});
    jobs.push_back({"pbEdit_venue_Zedezada.jpg", 1200, 300, 2, Palette::paper, [](Painter& p) {
                        // Made at half size and stretched to the full 1200 by 300, like the paper
                        // of the thank-you page but with a fainter grain.
                        p.image(Brand::paper(600, 150, Palette::rgb(248, 245, 238), 0.03f, 17), 0, 0, p.w(), p.h());
                        p.roundRectOutline(12, 12, p.w() - 24, p.h() - 24, 20, 4, Palette::withAlpha(Palette::navy, 0.5f));
                        Brand::mark(p, 190, p.h() / 2, 170);
                        p.text("Zedezada Events", Palette::bold, 86, 330, p.h() * 0.42f, Palette::navy, Vec2(0, 0.5f));
                        p.text("Photos with a personal touch", Palette::regular, 40, 334, p.h() * 0.7f, Palette::grey,
                               Vec2(0, 0.5f));
                    }});
    jobs.push_back({"pbEdit_zedezadaLogo.png", 512, 512, 3, Palette::clear, [](Painter& p) {
                        // A white panel with a margin of 8 on a transparent picture, so the logo
                        // stays readable on a dark background.
                        p.roundRect(8, 8, 496, 496, 80, Palette::white);
                        p.roundRectOutline(8, 8, 496, 496, 80, 4, Palette::withAlpha(Palette::navy, 0.2f));
                        Brand::mark(p, 256, 210, 230);
                        p.text("Zedezada", Palette::bold, 84, 256, 410, Palette::navy);
                    }});
}
