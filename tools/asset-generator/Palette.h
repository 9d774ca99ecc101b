/*
 * Scales 0..255 channels into renderer colours at compile time and gives names to the shared
 * colours and font paths. colorFromBytes does the scaling, and the constants and Palette::rgb go
 * through it. Drawing code makes a tint by passing a named colour to withAlpha, which swaps the
 * alpha and leaves the constant as it was.
 */
#pragma once

#include "engine/math/Geometry.h"

// 0..255 channels to the renderer's colour.
constexpr engine::Color4F colorFromBytes(int r, int g, int b, float a = 1.0f) {
    // Alpha is already 0..1 and passes through undivided, while coral's 110 becomes 0.431. Nothing
    // is clamped here.
    return engine::Color4F(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                           static_cast<float>(b) / 255.0f, a);
}

// The app's colours and fonts: deep indigo surfaces, white type, coral and teal accents.
struct Palette {
    // The constants below call the free function because a static member function cannot be used
    // in a constant initialiser before its class is complete.
    static constexpr engine::Color4F rgb(int r, int g, int b, float a = 1.0f) { return colorFromBytes(r, g, b, a); }
    static constexpr engine::Color4F withAlpha(engine::Color4F c, float a) { return engine::Color4F(c.r, c.g, c.b, a); }

    static constexpr engine::Color4F night = colorFromBytes(19, 24, 56);
    static constexpr engine::Color4F navy = colorFromBytes(30, 40, 92);
    static constexpr engine::Color4F indigo = colorFromBytes(56, 78, 168);
    static constexpr engine::Color4F violet = colorFromBytes(96, 62, 150);
    static constexpr engine::Color4F sky = colorFromBytes(90, 160, 240);
    static constexpr engine::Color4F coral = colorFromBytes(255, 110, 92);
    static constexpr engine::Color4F teal = colorFromBytes(30, 182, 160);
    static constexpr engine::Color4F gold = colorFromBytes(246, 190, 72);
    static constexpr engine::Color4F red = colorFromBytes(228, 62, 62);
    static constexpr engine::Color4F ink = colorFromBytes(18, 26, 60);
    static constexpr engine::Color4F paper = colorFromBytes(250, 248, 243);
    static constexpr engine::Color4F grey = colorFromBytes(124, 128, 146);
    static constexpr engine::Color4F lightGrey = colorFromBytes(214, 217, 226);
    static constexpr engine::Color4F dark = colorFromBytes(35, 35, 35);
    static constexpr engine::Color4F white = colorFromBytes(255, 255, 255);
    // The channels are black, so withAlpha(clear, 0.5f) gives half-opaque black.
    static constexpr engine::Color4F clear = engine::Color4F(0, 0, 0, 0);

    static constexpr const char* regular = "fonts/Thonburi.ttf";
    static constexpr const char* bold = "fonts/ThonburiBold.ttf";
    static constexpr const char* script = "fonts/DancingScript-Regular.ttf";
    static constexpr const char* serif = "fonts/PlayfairDisplay-Regular.ttf";
};
