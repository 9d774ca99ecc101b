// Words on pictures: scene headings, labelled buttons, the home menu tiles, badges and the
// navigation bar pieces.
#include "AssetCatalogue.h"
#include "Glyphs.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

using engine::Color4F;
using engine::Vec2;

namespace {

using GlyphFn = void (*)(Painter&, float, float, float, Color4F);

// Tall enough for the underline, which occupies 84 to 92 and so leaves 4 pixels below it.
constexpr float kHeadingHeight = 96;
constexpr float kHeadingFont = 62;

// A scene heading: white bold words with a short coral underline; as wide as its words.
AssetJob heading(const std::string& name, const std::string& words) {
    // The job needs its width before a painter of that size exists, so a one-pixel painter does
    // the measuring.
    Painter measurer(1, 1, 1);
    float textWidth = measurer.measure(words, Palette::bold, kHeadingFont).width;
    // Rounded up so that the last letter is not cut. Of the extra 12 pixels, 4 go before the words
    // and 8 after.
    int width = static_cast<int>(std::ceil(textWidth)) + 12;
    // The words are copied into the function because it runs later, when the caller's string may
    // be gone.
    return {name, width, static_cast<int>(kHeadingHeight), 2, Palette::clear, [words](Painter& p) {
                p.text(words, Palette::bold, kHeadingFont, 4, 42, Palette::white, Vec2(0, 0.5f));
                // The underline is 40 percent of the picture up to 120 pixels: a width of 200
                // gives 80, and from 300 on it stays at 120.
                p.roundRect(6, 84, std::min(120.0f, p.w() * 0.4f), 8, 4, Palette::coral);
            }};
}

// A rounded button with an optional icon before its word.
AssetJob pill(const std::string& name, int width, int height, Color4F top, Color4F bottom, const std::string& words,
              GlyphFn glyph = nullptr) {
    // Captures by value, since drawing happens after pill() has returned.
    return {name, width, height, 2, Palette::clear, [=](Painter& p) {
                // Half the height of the inset shape, which makes both ends full half circles: a
                // height of 110 gives a shape 102 high and a radius of 51.
                float r = p.h() * 0.5f - 4;
                p.beginClipRoundRect(4, 4, p.w() - 8, p.h() - 8, r);
                p.verticalGradient(0, 0, p.w(), p.h(), {{0, top}, {1, bottom}});
                // A faint lighter band over the upper part. It is drawn inside the clip, so its
                // square corners do not show past the rounded ends.
                p.rect(0, 4, p.w(), p.h() * 0.42f, Palette::withAlpha(Palette::white, 0.08f));
                p.endClip();
                // The room for the word shrinks when there is an icon. A 320 by 110 button asks
                // for size 44 within 155 pixels with an icon, or within 232 without one.
                float font = p.fitText(words, Palette::bold, p.h() * 0.4f, p.w() - (glyph ? p.h() * 1.5f : p.h() * 0.8f));
                // At a height of 110 the icon takes 61.6 and the gap 13.2, together 74.8 of the
                // 165 pixels kept back from the word. The rest is margin at the two ends.
                float iconSize = glyph ? p.h() * 0.56f : 0;
                float gap = glyph ? p.h() * 0.12f : 0;
                float textWidth = p.measure(words, Palette::bold, font).width;
                // Icon, gap and word are centred as one group. The width is measured at the fitted
                // size, because the size asked for could be larger than the one drawn.
                float start = (p.w() - (iconSize + gap + textWidth)) / 2;
                if (glyph) glyph(p, start + iconSize / 2, p.h() / 2, iconSize, Palette::white);
                p.text(words, Palette::bold, font, start + iconSize + gap, p.h() / 2, Palette::white, Vec2(0, 0.5f));
            }};
}

// A home menu tile: a coloured disc with the glyph, the words underneath.
AssetJob menuTile(const std::string& name, Color4F colour, GlyphFn glyph, const std::string& words) {
    // The tile has one fixed size, so the drawing uses absolute coordinates. A change of size
    // means changing the numbers below as well.
    return {name, 300, 330, 2, Palette::clear, [=](Painter& p) {
                p.roundRect(6, 6, 288, 318, 36, Palette::withAlpha(Palette::white, 0.1f));
                p.roundRectOutline(6, 6, 288, 318, 36, 3, Palette::withAlpha(Palette::white, 0.35f));
                p.glow(150, 128, 120, Palette::withAlpha(colour, 0.45f));
                p.circle(150, 128, 86, colour);
                // The disc spans 42 to 214 from top to bottom and the light band ends at 120, so
                // the clip turns a plain rectangle into a highlight on the upper part of the disc.
                p.beginClipCircle(150, 128, 86);
                p.rect(40, 40, 220, 80, Palette::withAlpha(Palette::white, 0.1f));
                p.endClip();
                glyph(p, 150, 128, 110, Palette::white);
                // 264 leaves 12 pixels on each side within the 288 wide panel, so longer words get
                // a smaller font instead of touching the border.
                float font = p.fitText(words, Palette::bold, 38, 264);
                p.text(words, Palette::bold, font, 150, 268, Palette::white);
            }};
}

// One section of the bar, filled edge to edge with no transparent margin so that copies can stand
// side by side. The drawing reads its width from the painter, which lets one function serve each
// width.
AssetJob navBarButton(const std::string& name, int width) {
    return {name, width, 100, 2, Palette::rgb(24, 31, 72), [](Painter& p) {
                p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::rgb(44, 58, 128)}, {1, Palette::rgb(24, 31, 72)}});
                p.rect(0, 0, p.w(), 3, Palette::withAlpha(Palette::white, 0.22f));
                // A light line on the right edge and a dark one on the left edge. Where two
                // sections meet, they form a thin groove.
                p.rect(p.w() - 2, 16, 2, p.h() - 32, Palette::withAlpha(Palette::white, 0.16f));
                p.rect(0, 16, 1, p.h() - 32, Palette::withAlpha(Palette::night, 0.5f));
            }};
}

// Two nested shapes leave a white ring 6 pixels wide. Each radius is half of its shape's height,
// so a width of 96 gives a circle and a width of 150 a pill.
AssetJob badge(const std::string& name, int width, Color4F colour) {
    return {name, width, 96, 4, Palette::clear, [colour](Painter& p) {
                p.roundRect(4, 4, p.w() - 8, 88, 44, Palette::white);
                p.roundRect(10, 10, p.w() - 20, 76, 38, colour);
            }};
}

void cardGlyph(Painter& p, float x, float y, float s, Color4F c) { Glyphs::card(p, x, y, s, c); }
// GlyphFn has no place for the stroke thickness that plus, cross and check take as a last
// argument, so each wrapper fixes a value for it.
void plusGlyph(Painter& p, float x, float y, float s, Color4F c) { Glyphs::plus(p, x, y, s, c, 0.16f); }
void crossGlyph(Painter& p, float x, float y, float s, Color4F c) { Glyphs::cross(p, x, y, s, c, 0.14f); }
void checkGlyph(Painter& p, float x, float y, float s, Color4F c) { Glyphs::check(p, x, y, s, c, 0.14f); }

} // namespace

// The names here have to match the ones in AssetNames, because the app finds its pictures by name.
void AssetCatalogue::addButtonsAndHeadings(std::vector<AssetJob>& jobs) {
    const std::pair<const char*, const char*> headings[] = {
        {"dm_createAccount.png", "Create Account"},  {"dm_editEvent.png", "Edit Event"},
        {"dm_eventInformation.png", "Event Information"}, {"dm_updateAccount.png", "Update Account"},
        {"dm_basicInfo.png", "Basic Info"},          {"dm_billingAddress.png", "Billing Address"},
        {"dm_changePassword.png", "Change Password"}, {"dm_findEvent.png", "Find Event"},
        {"dm_inbox.png", "Inbox"},                   {"dm_sendCard.png", "Send a Card"},
        {"dm_sent.png", "Sent"},                     {"dm_shippingAddress.png", "Shipping Address"},
        {"dm_createEvent.png", "Create Event"},      {"dm_eventStart.png", "Event Start"},
        {"dm_eventEnd.png", "Event End"},            {"dm_theme.png", "Theme"},
        {"dm_myEvents.png", "My Events"},            {"dm_paymentInformation.png", "Payment Information"},
        {"dm_cardInformation.png", "Card Information"}, {"dm_inviteEvent.png", "Invite to Event"},
        {"dm_inviteApp.png", "Invite Friends"},      {"dm_inviteManager.png", "Invite a Manager"},
    };
    // Each heading gets its own width from its words, so a change of wording also changes the size
    // of the picture.
    for (const auto& [name, words] : headings) jobs.push_back(heading(name, words));

    jobs.push_back({"dm_forgotPassword.png", 420, 72, 3, Palette::clear, [](Painter& p) {
                        // The words end 8 pixels from the right edge, and text() returns their
                        // size. The underline needs that width: words 300 wide start at 112, and
                        // so does the line.
                        engine::Size s = p.text("Forgot password?", Palette::regular, 40, p.w() - 8, 32, Palette::white,
                                                Vec2(1, 0.5f));
                        p.rect(p.w() - 8 - s.width, 58, s.width, 3, Palette::withAlpha(Palette::white, 0.7f));
                    }});

    const Color4F greyTop = Palette::rgb(98, 104, 128), greyBottom = Palette::rgb(70, 75, 96);
    jobs.push_back(pill("dm_button1.png", 360, 110, Palette::indigo, Palette::navy, ""));
    jobs.push_back(pill("dm_cancelButton.png", 320, 110, greyTop, greyBottom, "Cancel", crossGlyph));
    jobs.push_back(pill("dm_clearButton.png", 320, 110, Palette::rgb(120, 140, 200), Palette::rgb(84, 104, 168),
                        "Clear", Glyphs::trash));
    jobs.push_back(pill("dm_doneButton.png", 320, 110, Palette::rgb(44, 200, 176), Palette::rgb(24, 150, 132), "Done",
                        checkGlyph));
    jobs.push_back(pill("dm_brushButton.png", 320, 110, Palette::indigo, Palette::navy, "Brush", Glyphs::brush));
    jobs.push_back(pill("dm_eraseButton.png", 320, 110, Palette::indigo, Palette::navy, "Eraser", Glyphs::eraser));
    jobs.push_back(pill("addQuillet.png", 380, 110, Palette::rgb(255, 132, 110), Palette::rgb(236, 86, 70),
                        "Add Quillet", plusGlyph));
    jobs.push_back(pill("preferredStore.png", 360, 110, Palette::rgb(44, 200, 176), Palette::rgb(24, 150, 132),
                        "Wish List", Glyphs::bag));
    // Carries the same words as preferredStore.png and differs from it in colours and icon.
    jobs.push_back(pill("wishListButton.png", 360, 110, Palette::rgb(255, 132, 110), Palette::rgb(236, 86, 70),
                        "Wish List", Glyphs::gift));
    jobs.push_back(pill("kioskStart.png", 600, 160, Palette::rgb(255, 132, 110), Palette::rgb(236, 86, 70),
                        "Tap to Start", cardGlyph));
    jobs.push_back(pill("dm_viewQuickEventBadge.png", 260, 80, Palette::rgb(44, 200, 176), Palette::rgb(24, 150, 132),
                        "Quick View"));

    // Both sizes share one drawing function. Positions follow from the painter's size, while the
    // corner radius and the line width stay the same in pixels.
    for (auto [name, w, h] : {std::tuple{"kioskMainButtonSmall.png", 400, 300}, std::tuple{"kioskMainButtonBig.png", 800, 400}})
        jobs.push_back({name, w, h, 2, Palette::clear, [](Painter& p) {
                            p.beginClipRoundRect(6, 6, p.w() - 12, p.h() - 12, 40);
                            p.verticalGradient(0, 0, p.w(), p.h(), {{0, Palette::indigo}, {1, Palette::violet}});
                            p.glow(p.w() * 0.2f, p.h() * 0.1f, p.h() * 0.8f, Palette::withAlpha(Palette::sky, 0.4f));
                            p.endClip();
                            // Drawn after the clip has ended, because the outline runs along the
                            // clip's own edge and would otherwise be cut there.
                            p.roundRectOutline(6, 6, p.w() - 12, p.h() - 12, 40, 4,
                                               Palette::withAlpha(Palette::white, 0.5f));
                        }});

    // These glyphs already have the GlyphFn signature, so they are passed without a wrapper.
    jobs.push_back(menuTile("dm_menuCreateEventButton.png", Palette::coral, Glyphs::calendarPlus, "Create Event"));
    jobs.push_back(menuTile("dm_menuFindEventButton.png", Palette::sky, Glyphs::search, "Find Event"));
    jobs.push_back(menuTile("dm_menuSendCardButton.png", Palette::teal, Glyphs::card, "Send Card"));
    jobs.push_back(menuTile("dm_menuMyEventsButton.png", Palette::violet, Glyphs::calendar, "My Events"));
    jobs.push_back(menuTile("dm_menuInboxButton.png", Palette::indigo, Glyphs::inboxTray, "Inbox"));
    jobs.push_back(menuTile("dm_menuSentButton.png", Palette::gold, Glyphs::paperPlane, "Sent"));
    jobs.push_back(menuTile("dm_menuSendInviteButton.png", Palette::rgb(232, 84, 140), Glyphs::personPlus, "Invite"));
    jobs.push_back(menuTile("dm_menuOrderTVButton.png", Palette::grey, Glyphs::television, "Order TV"));

    // The widths are 1080 divided by one, two, three and four, so each set of equal sections fills
    // the same bar.
    jobs.push_back(navBarButton("dm_navBarButton1.png", 1080));
    jobs.push_back(navBarButton("dm_navBarButton2.png", 540));
    jobs.push_back(navBarButton("dm_navBarButton3.png", 360));
    jobs.push_back(navBarButton("dm_navBarButton4.png", 270));

    jobs.push_back(badge("dm_inboxBadge1.png", 96, Palette::red));
    // The wider badge leaves room for more digits at the same height.
    jobs.push_back(badge("dm_inboxBadge2.png", 150, Palette::red));
    jobs.push_back(badge("dm_memoNumber.png", 96, Palette::indigo));
}
