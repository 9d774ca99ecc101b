/*
 * Checks the theme records, which hold picture names, a font and a text colour, along with the
 * words a theme is stored and exported under. A table of expected values drives the main record
 * test, and one helper builds the expected file names for known and unknown themes alike. The last
 * test follows the whole path: the current event's stored word and the engine's window size
 * together decide the record that Globals returns. It changes two process-wide objects, so it puts
 * both back at the end.
 */
#include "utils/DeviceInfo.h"
#include "frame/EventTheme.h"
#include "frame/EventThemeInfo.h"
#include "frame/Globals.h"

#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ThemeCase {
    EventTheme theme;
    const char* name; // the word in the file names
    const char* displayName;
    const char* fontFile;
    const char* fontName;
    engine::Color4B colour;
    // Belongs to the signature background alone; the other picture names keep the same ending
    // whatever the theme.
    const char* extension;
    // Checked in both directions, so stringToTheme() must map this word back to the same theme.
    const char* stored;
    const char* exported;
};

const ThemeCase kThemes[] = {
    {EventTheme::Standard, "Standard", "Standard Blue", "fonts/Thonburi.ttf", "Thonburi.ttf", {255, 255, 255, 255},
     ".png", "standard", "kBookTheme_Standard_1"},
    {EventTheme::Birthday, "Birthday", "Birthday", "fonts/Thonburi.ttf", "Thonburi.ttf", {255, 255, 255, 255}, ".jpg",
     "birthday", "kBookTheme_Birthday_1"},
    {EventTheme::Wedding, "Wedding", "Wedding", "fonts/DancingScript-Regular.ttf", "DancingScript-Regular.ttf",
     {255, 255, 255, 255}, ".jpg", "wedding", "kBookTheme_Wedding_1"},
    {EventTheme::Memorial, "Memorial", "Memorial", "fonts/PlayfairDisplay-Regular.ttf", "PlayfairDisplay-Regular.ttf",
     {117, 102, 87, 255}, ".jpg", "memorial", "kBookTheme_Memorial_1"},
};

// The background name comes in whole because it alone varies with the tablet flag and the
// extension. For the name Wedding, p is theme_Wedding_ and the preview must be
// theme_Wedding_preview.jpg.
void expectFileNames(const EventThemeInfo& info, const std::string& name, const std::string& signatureBackground) {
    const std::string p = "theme_" + name + "_";
    EXPECT_EQ(info.previewImage, p + "preview.jpg");
    EXPECT_EQ(info.titleBanner, p + "titleBanner.png");
    EXPECT_EQ(info.signatureBackground, signatureBackground);
    EXPECT_EQ(info.signatureFrame, p + "signatureFrame.png");
    EXPECT_EQ(info.photobookFront, p + "pbEdit_front.jpg");
    EXPECT_EQ(info.photobookBack, p + "pbEdit_back.jpg");
    EXPECT_EQ(info.photobookMiddle, p + "pbEdit_middle.jpg");
    EXPECT_EQ(info.borderSquare, p + "borderSquare.png");
    EXPECT_EQ(info.borderPortrait, p + "borderPortrait.png");
    EXPECT_EQ(info.borderLandscape, p + "borderLandscape.png");
}

TEST(EventThemeTest, RecordsOfTheFourThemes) {
    for (const ThemeCase& c : kThemes) {
        SCOPED_TRACE(c.name);
        // Both flags go through the same checks, so the flag may change the background's name and
        // no other field compared here.
        for (bool tablet : {false, true}) {
            EventThemeInfo info(c.theme, tablet);
            EXPECT_EQ(info.theme, c.theme);
            EXPECT_EQ(info.displayName, c.displayName);
            EXPECT_EQ(info.fontFile, c.fontFile);
            EXPECT_EQ(info.fontName, c.fontName);
            EXPECT_EQ(info.textColour, c.colour);
            // Starting from a std::string makes each + a concatenation, as two character pointers
            // cannot be added. Birthday on a tablet gives
            // theme_Birthday_signatureBackground_tablet.jpg.
            std::string background = std::string("theme_") + c.name + "_signatureBackground" +
                                     (tablet ? "_tablet" : "") + c.extension;
            expectFileNames(info, c.name, background);
        }
        EXPECT_EQ(themeToString(c.theme), c.stored);
        EXPECT_EQ(stringToTheme(c.stored), c.theme);
        EXPECT_EQ(exportString(c.theme), c.exported);
    }
    // Names written out in full do not depend on the joining above, so a slip in that joining
    // cannot hide here.
    EXPECT_EQ(EventThemeInfo(EventTheme::Standard, true).signatureBackground,
              "theme_Standard_signatureBackground_tablet.png");
    EXPECT_EQ(EventThemeInfo(EventTheme::Wedding, false).signatureBackground, "theme_Wedding_signatureBackground.jpg");
    EXPECT_EQ(EventThemeInfo(EventTheme::Memorial, false).previewImage, "theme_Memorial_preview.jpg");
}

// An unknown number still gives a filled-in record: empty texts, white, and a background ending in
// .jpg.
TEST(EventThemeTest, UnknownThemeNumberGivesAnEmptyRecord) {
    for (int number : {4, -1, 99}) {
        EventThemeInfo info(static_cast<EventTheme>(number), false);
        EXPECT_EQ(info.displayName, "");
        EXPECT_EQ(info.fontFile, "");
        EXPECT_EQ(info.fontName, "");
        EXPECT_EQ(info.textColour, (engine::Color4B{255, 255, 255, 255}));
        // An empty name between the two underscores leaves them side by side, hence theme__.
        expectFileNames(info, "", "theme__signatureBackground.jpg");
        // The two conversions differ here: the stored word falls back to standard, the export
        // string to empty.
        EXPECT_EQ(themeToString(static_cast<EventTheme>(number)), "standard");
        EXPECT_EQ(exportString(static_cast<EventTheme>(number)), "");
    }
}

// Only the case is ignored. A trailing space or one extra letter makes the word unknown, so there
// is no trimming and no prefix match.
TEST(EventThemeTest, StoredNamesIgnoreCaseAndUnknownOnesAreStandard) {
    struct Case {
        const char* name;
        EventTheme theme;
    } cases[] = {
        {"Wedding", EventTheme::Wedding}, {"BIRTHDAY", EventTheme::Birthday}, {"mEmOrIaL", EventTheme::Memorial},
        {"Standard", EventTheme::Standard}, {"", EventTheme::Standard}, {"gala", EventTheme::Standard},
        {"wedding ", EventTheme::Standard}, {"weddings", EventTheme::Standard},
    };
    for (const Case& c : cases) EXPECT_EQ(stringToTheme(c.name), c.theme) << "'" << c.name << "'";
}

// Size alone does not decide: 1440 by 2560 has more pixels than 1000 by 1600 but is refused, its
// sides being about 1.78 to 1 against 1.6 to 1. Shape alone does not either, since 999 by 1000 is
// nearly square and refused. Turning the window by 90 degrees keeps the answer.
TEST(EventThemeTest, TabletRuleFromTheWindowSize) {
    struct Case {
        float width, height;
        bool tablet;
    } cases[] = {
        {1536, 2048, true}, {2048, 1536, true}, {1200, 1920, true}, {1600, 2560, true}, {1000, 1600, true},
        {1080, 1920, false}, {1920, 1080, false}, {720, 1280, false}, {1440, 2560, false}, {999, 1000, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTabletSize(engine::Size(c.width, c.height)), c.tablet) << c.width << "x" << c.height;
    }
}

// The current event's theme, with the suffix chosen from the engine's window.
TEST(EventThemeTest, GlobalsThemeFollowsTheCurrentEventAndTheWindow) {
    auto& director = engine::Director::getInstance();
    // A copy, since the window is resized twice below. The checks are EXPECT, not ASSERT, so a
    // failed one still reaches the restore at the end.
    const engine::Size original = director.getWinSize();
    Globals* globals = Globals::getInstance();

    director.setFrameSize(1080, 1920);
    EXPECT_FALSE(isTabletDevice());
    globals->currentEvent.theme = "";
    EventThemeInfo phoneStandard = Globals::getEventTheme();
    EXPECT_EQ(phoneStandard.theme, EventTheme::Standard);
    EXPECT_EQ(phoneStandard.signatureBackground, "theme_Standard_signatureBackground.png");

    globals->currentEvent.theme = "Wedding";
    EXPECT_EQ(Globals::getEventTheme().theme, EventTheme::Wedding);
    EXPECT_EQ(Globals::getEventTheme().signatureBackground, "theme_Wedding_signatureBackground.jpg");

    // Only the window changes here, not the event, so the suffix must follow the present size and
    // not the one seen at an earlier call.
    director.setFrameSize(1536, 2048);
    EXPECT_TRUE(isTabletDevice());
    EXPECT_EQ(Globals::getEventTheme().signatureBackground, "theme_Wedding_signatureBackground_tablet.jpg");

    globals->currentEvent.theme = "";
    director.setFrameSize(static_cast<int>(original.width), static_cast<int>(original.height));
}

} // namespace
