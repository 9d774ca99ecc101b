#pragma once

#include "frame/_UIScene.h"

// The first screen. For now it only shows the product name while the sign-in form is
// being built.
class LoginScene : public _UIScene {
public:
    LoginScene();
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};
