#pragma once

#include "frame/SceneManager.h"
#include "frame/_UIScene.h"

// The app for fuzz targets that drive screens: one offscreen surface, the built assets, a
// fresh writable folder, virtual time and no network (follow-up requests are never sent).
class FuzzApp {
public:
    static void start(int* argc, char*** argv);
    static void frames(int count);

    // The active screen of `type`, past its first frame. A screen is reused for a few inputs
    // (building one costs far more than a reply) and then replaced, so what replies leave on
    // it (message boxes, toasts) cannot pile up.
    template <typename Screen> static Screen* show(SceneType type) {
        static int uses = 0;
        auto* active = dynamic_cast<Screen*>(SceneManager::getActiveScene());
        if (active && ++uses < kUsesPerScreen) return active;
        uses = 0;
        SceneManager::changeToScene(type, TRANSITION_NONE, false);
        frames(2);
        return dynamic_cast<Screen*>(SceneManager::getActiveScene());
    }

private:
    static constexpr int kUsesPerScreen = 16;
};
