#pragma once

// Connects the floors below the frame to it: the request layer's notices, message boxes and
// active scene, the overlays of the widgets, and the bridge's question of which screen brings
// up the camera. The navigator and the session install them when they are created (and the
// start-up code, before launch); installing again changes nothing.
class FrameHooks {
public:
    static void install();
};
