#pragma once

#include "engine/math/Geometry.h"

// The pointer's shape on the desktop: a hand over what takes taps (an enabled button or text
// field on top at that point), the arrow elsewhere, over disabled ones and over the dimmed
// layer behind a dialog.
namespace DesktopPointer {
bool takesTapsAt(engine::Vec2 at);
}
