#pragma once

#include "engine/app/Application.h"

#include <string>
#include <vector>

// The application object: the engine calls it when launching has finished, when the app
// goes to the background and comes back, and when the screen changes size.
class AppDelegate : public engine::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    engine::ContextAttributes contextAttributes() const override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int width, int height) override;

    // The pictures the first screen (login) shows: a host may decode them while it makes the view.
    static std::vector<std::string> firstScreenPictures();

    // The key of the once-a-second session tick.
    static constexpr const char* kGlobalsTickKey = "g4xisc0kscwgp1";
};
