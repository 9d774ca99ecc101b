// Icons: white line glyphs on transparent, round "disc" buttons for controls that sit on
// photos, and the ink pieces of the signature pad.
#include "AssetCatalogue.h"
#include "Glyphs.h"
#include "Palette.h"

using engine::Color4F;
using D = Glyphs::Direction;

namespace {

using GlyphFn = void (*)(Painter&, float, float, float, Color4F);

// The lambda captures by value because the job is returned and its drawing function runs after the
// arguments are gone. The glyph gets the picture's centre and full width, so one glyph function
// serves any size: a 96 pixel icon passes centre 48, 48 and size 96.
AssetJob glyphIcon(const std::string& name, int size, GlyphFn glyph, Color4F colour = Palette::white) {
    return {name, size, size, 3, Palette::clear, [glyph, colour](Painter& p) { glyph(p, p.w() / 2, p.h() / 2, p.w(), colour); }};
}

// A round button: a filled disc with a thin light rim and a white glyph.
AssetJob discIcon(const std::string& name, int size, Color4F fill, GlyphFn glyph, float glyphScale = 0.56f) {
    // Centre and radii derive from the painter's width, so the proportions hold at any size. For a
    // 160 pixel picture c is 80 and the disc radius 76.8, which leaves 3.2 clear pixels on each
    // side for a smooth edge.
    return {name, size, size, 3, Palette::clear, [fill, glyph, glyphScale](Painter& p) {
                float c = p.w() / 2;
                p.circle(c, c, c * 0.96f, fill);
                // At 160 pixels the rim is 4 wide about radius 72, so it covers 70 to 74 and stays
                // within the disc's 76.8.
                p.ring(c, c, c * 0.9f, c * 0.05f, Palette::withAlpha(Palette::white, 0.55f));
                // Drawn last so that the glyph lies above the disc and rim. The default scale of
                // 0.56 gives it a size of 89.6 in a 160 pixel picture.
                glyph(p, c, c, p.w() * glyphScale, Palette::white);
            }};
}

// GlyphFn is a plain function pointer and cannot carry a direction or a thickness, so these small
// wrappers fix both and leave the signature that glyphIcon and discIcon expect.
void chevronLeft(Painter& p, float x, float y, float s, Color4F c) { Glyphs::chevron(p, x, y, s, c, D::Left, 0.12f); }
void chevronRight(Painter& p, float x, float y, float s, Color4F c) { Glyphs::chevron(p, x, y, s, c, D::Right, 0.12f); }
void chevronDown(Painter& p, float x, float y, float s, Color4F c) { Glyphs::chevron(p, x, y, s, c, D::Down, 0.12f); }
void chevronUp(Painter& p, float x, float y, float s, Color4F c) { Glyphs::chevron(p, x, y, s, c, D::Up, 0.14f); }
void triangleUp(Painter& p, float x, float y, float s, Color4F c) { Glyphs::triangle(p, x, y, s, c, D::Up); }
void triangleRight(Painter& p, float x, float y, float s, Color4F c) { Glyphs::triangle(p, x, y, s, c, D::Right); }
void triangleLeft(Painter& p, float x, float y, float s, Color4F c) { Glyphs::triangle(p, x, y, s, c, D::Left); }
void crossThick(Painter& p, float x, float y, float s, Color4F c) { Glyphs::cross(p, x, y, s, c, 0.14f); }
void plusThick(Painter& p, float x, float y, float s, Color4F c) { Glyphs::plus(p, x, y, s, c, 0.14f); }

// Ink pieces: the pad stretches the line along its length and scales both to the pen width,
// so the soft edge runs across the height only.
AssetJob inkLine(const std::string& name, Color4F colour) {
    // The ink fills the full width, so stretching along the length never brings in a clear end.
    // Across the height it covers 2 to 30, leaving two clear rows on each side for the soft edge.
    return {name, 8, 32, 4, Palette::clear, [colour](Painter& p) { p.rect(0, 2, p.w(), p.h() - 4, colour); }};
}
AssetJob inkDot(const std::string& name, Color4F colour) {
    // A radius of 14 about 16 covers 2 to 30, the same 28 pixels as the height of inkLine. Keep
    // the two equal, or dots and lines scaled by the same factor would differ in thickness.
    return {name, 32, 32, 4, Palette::clear, [colour](Painter& p) { p.circle(16, 16, 14, colour); }};
}

// The coordinates below are written for 128 pixels, so changing the size means changing them too.
AssetJob socialIcon(const std::string& name, Color4F top, Color4F bottom, const std::string& letter) {
    return {name, 128, 128, 3, Palette::clear, [top, bottom, letter](Painter& p) {
                // The gradient can only fill a rectangle; this clip cuts it to a 120 pixel rounded
                // square with a margin of 4.
                p.beginClipRoundRect(4, 4, 120, 120, 28);
                p.verticalGradient(0, 0, 128, 128, {{0, top}, {1, bottom}});
                // The clip has to end before the white mark is drawn, so that the mark goes above
                // the gradient in the unclipped picture.
                p.endClip();
                // An empty letter selects a mark built from shapes in place of text. The outline
                // spans 30 to 98 and so shares the centre 64, 64 with the ring.
                if (letter.empty()) {
                    p.roundRectOutline(30, 30, 68, 68, 20, 9, Palette::white);
                    p.ring(64, 64, 16, 9, Palette::white);
                    p.circle(84, 44, 5, Palette::white);
                } else {
                    // The centre 66, 70 sits a little right of and below the middle of the tile.
                    p.text(letter, Palette::bold, 88, 66, 70, Palette::white);
                }
            }};
}

} // namespace

// Nothing is painted here. The jobs are only appended, each with a drawing function to be called
// later, so entries already in the vector stay untouched.
void AssetCatalogue::addIcons(std::vector<AssetJob>& jobs) {
    // This drawing uses fixed numbers for 64 pixels. The 3 pixel outline is centred on the edge of
    // the 6 to 58 square, so it reaches from 4.5 to 59.5.
    jobs.push_back({"noTexture.png", 64, 64, 2, Palette::clear, [](Painter& p) {
                        p.rect(0, 0, 64, 64, Palette::lightGrey);
                        p.roundRectOutline(6, 6, 52, 52, 4, 3, Palette::grey);
                        Glyphs::photos(p, 32, 32, 34, Palette::grey);
                    }});
    jobs.push_back(glyphIcon("dm_settingsButton.png", 160, Glyphs::gear));
    jobs.push_back(glyphIcon("dm_homeButton.png", 128, Glyphs::house));
    jobs.push_back(discIcon("dm_backButton.png", 160, Palette::withAlpha(Palette::night, 0.55f), chevronLeft));
    jobs.push_back(discIcon("dm_sendButton.png", 160, Palette::coral, Glyphs::paperPlane, 0.5f));
    jobs.push_back(discIcon("dm_trash_360.png", 160, Palette::withAlpha(Palette::night, 0.55f), Glyphs::trash));
    jobs.push_back(glyphIcon("dm_memoIcon.png", 128, Glyphs::card));
    jobs.push_back(glyphIcon("dm_iconCalendar.png", 96, Glyphs::calendar));
    jobs.push_back(glyphIcon("dm_iconClock.png", 96, Glyphs::clock));
    jobs.push_back(glyphIcon("dm_iconSearch.png", 96, Glyphs::search));
    jobs.push_back(glyphIcon("dm_pulldownArrow.png", 96, chevronDown));
    // The 7 pixel stroke is centred on the edge of the 10 to 86 square, so its outer edge runs
    // from 6.5 to 89.5.
    jobs.push_back({"dm_checkOff.png", 96, 96, 4, Palette::clear, [](Painter& p) {
                        p.roundRect(10, 10, 76, 76, 16, Palette::withAlpha(Palette::white, 0.12f));
                        p.roundRectOutline(10, 10, 76, 76, 16, 7, Palette::white);
                    }});
    jobs.push_back({"dm_checkOn.png", 96, 96, 4, Palette::clear, [](Painter& p) {
                        // These numbers follow the outer edge of the empty box: 10 - 7 / 2 is 6.5
                        // and 76 + 7 is 83. Change both pictures together, or the box will seem to
                        // jump in size when it is ticked.
                        p.roundRect(6.5f, 6.5f, 83, 83, 19, Palette::teal);
                        Glyphs::check(p, 48, 48, 80, Palette::white, 0.13f);
                    }});
    jobs.push_back(discIcon("dm_close.png", 128, Palette::withAlpha(Palette::night, 0.6f), crossThick, 0.6f));
    jobs.push_back(discIcon("dm_closeRed.png", 128, Palette::red, crossThick, 0.6f));
    jobs.push_back(discIcon("uploadDelete.png", 96, Palette::red, crossThick, 0.62f));
    jobs.push_back(discIcon("uploadAdd.png", 128, Palette::teal, plusThick, 0.62f));
    jobs.push_back(discIcon("giftIcon.png", 96, Palette::coral, Glyphs::gift, 0.6f));
    jobs.push_back(discIcon("dm_cameraMode.png", 128, Palette::withAlpha(Palette::night, 0.55f), Glyphs::camera));
    jobs.push_back(discIcon("pbEdit_rollDownButton.png", 96, Palette::withAlpha(Palette::night, 0.6f), chevronDown));
    jobs.push_back(discIcon("pbEdit_pageArrowR.png", 64, Palette::indigo, triangleRight, 0.6f));
    jobs.push_back(discIcon("pbEdit_pageArrowL.png", 64, Palette::indigo, triangleLeft, 0.6f));
    jobs.push_back(glyphIcon("pbEdit_imageTray_arrow.png", 96, chevronRight));
    jobs.push_back(glyphIcon("preferredStore_icon.png", 128, Glyphs::bag));
    jobs.push_back(glyphIcon("info.png", 96, Glyphs::info));
    jobs.push_back(glyphIcon("iconGallery.png", 96, Glyphs::grid));
    jobs.push_back(glyphIcon("iconSave.png", 96, Glyphs::download));
    jobs.push_back(glyphIcon("iconUpload.png", 96, Glyphs::upload));
    jobs.push_back(glyphIcon("downArrow.png", 96, chevronDown));
    // The event hub turns this one by 180 degrees to show its downward arrow.
    jobs.push_back(glyphIcon("dropdownArrow.png", 64, triangleUp));
    jobs.push_back(glyphIcon("share_arrow.png", 64, chevronUp));
    jobs.push_back(glyphIcon("icon_trash.png", 128, Glyphs::trash));
    jobs.push_back(glyphIcon("icon_camera.png", 128, Glyphs::camera));
    jobs.push_back(glyphIcon("icon_photobook.png", 128, Glyphs::book));
    jobs.push_back(glyphIcon("icon_photos.png", 128, Glyphs::photos));
    jobs.push_back(glyphIcon("icon_brush.png", 128, Glyphs::brush));
    jobs.push_back(glyphIcon("icon_eraser.png", 128, Glyphs::eraser));
    jobs.push_back(glyphIcon("icon_share.png", 128, Glyphs::share));
    jobs.push_back(glyphIcon("icon_shareEmail.png", 128, Glyphs::envelope));
    jobs.push_back(glyphIcon("kioskMainVuviIcon.png", 256, Glyphs::card));
    jobs.push_back(glyphIcon("kioskMainMyEventsIcon.png", 256, Glyphs::calendar));
    jobs.push_back(glyphIcon("kioskMainCreateIcon.png", 256, Glyphs::calendarPlus));
    jobs.push_back(socialIcon("icon_facebook.png", Palette::rgb(74, 110, 190), Palette::rgb(52, 82, 150), "f"));
    jobs.push_back(socialIcon("icon_twitter.png", Palette::rgb(90, 180, 240), Palette::rgb(50, 140, 210), "t"));
    jobs.push_back(socialIcon("icon_instagram.png", Palette::rgb(250, 120, 80), Palette::rgb(190, 50, 150), ""));

    // Dark ink for the brush; white for the eraser (the canvas shader shows white as nothing).
    jobs.push_back(inkLine("line.png", Palette::ink));
    jobs.push_back(inkDot("dot.png", Palette::ink));
    jobs.push_back(inkLine("eraserLine.png", Palette::white));
    jobs.push_back(inkDot("eraserDot.png", Palette::white));
}
