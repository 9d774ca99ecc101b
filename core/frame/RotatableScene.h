#pragma once

// Screens that want to hear when the window changes size.
class RotatableScene {
public:
    virtual ~RotatableScene() = default;
    virtual void screenDidRotate(int width, int height) = 0;
};
