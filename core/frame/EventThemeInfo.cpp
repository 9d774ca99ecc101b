/*
 * Turns a theme into its fonts, colour and picture file names. The constructor without a tablet
 * flag asks the device for it and passes it on to the one that does the work, which takes the
 * theme's row from rowFor and joins its name with fixed parts. Names are only put together here;
 * no file is opened or looked for.
 */
#include "frame/EventThemeInfo.h"

#include "utils/DeviceInfo.h"

namespace {

struct ThemeRow {
    const char* name; // the word inside the asset file names
    const char* displayName;
    const char* fontFile;
    const char* fontName;
    engine::Color4B textColour;
    const char* signatureExtension;
};

ThemeRow rowFor(EventTheme theme) {
    switch (theme) {
    case EventTheme::Standard:
        return {"Standard", "Standard Blue", "fonts/Thonburi.ttf", "Thonburi.ttf", {255, 255, 255, 255}, ".png"};
    case EventTheme::Birthday:
        return {"Birthday", "Birthday", "fonts/Thonburi.ttf", "Thonburi.ttf", {255, 255, 255, 255}, ".jpg"};
    case EventTheme::Wedding:
        return {"Wedding", "Wedding", "fonts/DancingScript-Regular.ttf", "DancingScript-Regular.ttf",
                {255, 255, 255, 255}, ".jpg"};
    case EventTheme::Memorial:
        return {"Memorial", "Memorial", "fonts/PlayfairDisplay-Regular.ttf", "PlayfairDisplay-Regular.ttf",
                {117, 102, 87, 255}, ".jpg"};
    }
    // Reached for a number outside the enumeration, which the int constructor lets through. The
    // texts are empty rather than null, because building a std::string from null is undefined.
    return {"", "", "", "", {255, 255, 255, 255}, ".jpg"};
}

} // namespace

EventThemeInfo::EventThemeInfo(EventTheme theme) : EventThemeInfo(theme, isTabletDevice()) {}

EventThemeInfo::EventThemeInfo(EventTheme theme_, bool tablet) : theme(theme_) {
    ThemeRow row = rowFor(theme_);
    displayName = row.displayName;
    fontFile = row.fontFile;
    fontName = row.fontName;
    textColour = row.textColour;

    const std::string prefix = std::string("theme_") + row.name + "_";
    const std::string suffix = tablet ? "_tablet" : "";
    previewImage = prefix + "preview.jpg";
    titleBanner = prefix + "titleBanner.png";
    // Birthday on a tablet gives "theme_Birthday_signatureBackground_tablet.jpg", Standard on a
    // phone "theme_Standard_signatureBackground.png".
    signatureBackground = prefix + "signatureBackground" + suffix + row.signatureExtension;
    signatureFrame = prefix + "signatureFrame.png";
    photobookFront = prefix + "pbEdit_front.jpg";
    photobookBack = prefix + "pbEdit_back.jpg";
    photobookMiddle = prefix + "pbEdit_middle.jpg";
    borderSquare = prefix + "borderSquare.png";
    borderPortrait = prefix + "borderPortrait.png";
    borderLandscape = prefix + "borderLandscape.png";
}
