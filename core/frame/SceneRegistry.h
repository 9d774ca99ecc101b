#pragma once

// Registers the factory of every screen the navigator can build (one line per screen).
// Defined beside the screens, in scenes/SceneRegistry.cpp.
void registerAppScenes();
