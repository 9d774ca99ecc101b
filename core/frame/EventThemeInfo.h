#pragma once

#include "frame/EventTheme.h"

#include "engine/math/Geometry.h"

#include <string>

// Everything a theme names: fonts, text colour and the file names of its pictures
// ("theme_" + Name + "_" + part). The signature background has a "_tablet" variant.
struct EventThemeInfo {
    // Uses the window size to choose the phone or tablet signature background.
    explicit EventThemeInfo(EventTheme theme = EventTheme::Standard);
    explicit EventThemeInfo(int themeNumber) : EventThemeInfo(static_cast<EventTheme>(themeNumber)) {}
    EventThemeInfo(EventTheme theme, bool tablet);

    EventTheme theme;
    std::string displayName;
    std::string fontFile;
    std::string fontName;
    engine::Color4B textColour;
    std::string previewImage;
    std::string titleBanner;
    std::string signatureBackground;
    std::string signatureFrame;
    std::string photobookFront;
    std::string photobookBack;
    std::string photobookMiddle;
    std::string borderSquare;
    std::string borderPortrait;
    std::string borderLandscape;
};
