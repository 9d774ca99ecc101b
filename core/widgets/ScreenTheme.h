#pragma once

#include "engine/math/Geometry.h"

// The palette and fonts every screen and widget draws with.
namespace ScreenTheme {

inline constexpr engine::Color4B kWhite(255, 255, 255, 255);
inline constexpr engine::Color4B kBlack(0, 0, 0, 255);
inline constexpr engine::Color4B kClear(0, 0, 0, 0);
// The veil a pressed button or row shows.
inline constexpr engine::Color4B kPressed(255, 255, 255, 37);
// Text on the dark field pictures.
inline constexpr engine::Color4B kFieldText = kWhite;
// Dialog boxes and panels.
inline constexpr engine::Color4B kPanel(50, 50, 50, 255);
// What darkens the screen behind a dialog.
inline constexpr engine::Color4B kDim(0, 0, 0, 90);
// A field the user must correct.
inline constexpr engine::Color4B kError(255, 50, 50, 255);

inline constexpr const char* kFont = "fonts/Thonburi.ttf";
inline constexpr const char* kBoldFont = "fonts/ThonburiBold.ttf";

} // namespace ScreenTheme
