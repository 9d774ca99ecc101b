#pragma once

// Registers the factory of every screen the navigator can build (one line per screen).
// The start-up code calls it before the first screen is asked for.
void registerAppScenes();
