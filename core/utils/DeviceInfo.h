#pragma once

#include "engine/math/Geometry.h"

// Tablet or phone, decided from the window size in device pixels: a tablet has a
// shorter side of at least 1000 px and is no more elongated than 16:10 (longer side at
// most 1.6 x the shorter). So 1536x2048 and 1200x1920 are tablets, while 1080x1920,
// 1440x2560 and 720x1280 (16:9) are phones, in either orientation.
bool isTabletSize(engine::Size windowSize);

// The rule above applied to the engine's current window size.
bool isTabletDevice();
