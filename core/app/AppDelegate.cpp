#include "app/AppDelegate.h"

#include "bridge/PlatformBridge.h"
#include "utils/AssetManager.h"
#include "frame/FrameHooks.h"
#include "frame/Globals.h"
#include "frame/RotatableScene.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "media/SidebarManager.h"
#include "scenes/SceneRegistry.h"
#include "service/SecretRedaction.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"

using engine::Log;
using engine::LogLevel;

// The session singleton exists before launch; secrets are kept out of the log from the first line.
// The navigator learns how to build every screen before the first one is asked for.
AppDelegate::AppDelegate() {
    installSecretRedaction();
    FrameHooks::install();
    Globals::getInstance();
    registerAppScenes();
}

AppDelegate::~AppDelegate() { PlatformBridge::destroyInstance(); }

std::vector<std::string> AppDelegate::firstScreenPictures() {
    return {"dm_bg.jpg", "dm_titleLarge.png", "dm_dialogBox.png", "dm_forgotPassword.png"};
}

engine::ContextAttributes AppDelegate::contextAttributes() const { return {8, 8, 8, 8, 24, 8}; }

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = engine::Director::getInstance();
    Log::printf(LogLevel::Info, "Writable Path: %s", engine::FileUtils::getInstance().getWritablePath().c_str());
    // The host has created the view (window or offscreen) before launching.
    director.setDisplayStats(false);
    director.setAnimationInterval(0.025);
    AssetManager::loadAssets();
    SidebarManager::getInstance(); // before the first reply can name it; removes an earlier run's pictures
    Log::printf(LogLevel::Info, "changing to loginScene");
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    Globals* globals = Globals::getInstance();
    director.getScheduler().schedule([globals](float dt) { globals->update(dt); }, globals, 1.0f,
                                     engine::Scheduler::kRepeatForever, 0.0f, false, kGlobalsTickKey);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance().stopAnimation();
    AssetManager::releaseAssets();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance().startAnimation();
    AssetManager::loadAssets();
}

void AppDelegate::applicationScreenSizeChanged(int width, int height) {
    if (auto* rotatable = dynamic_cast<RotatableScene*>(engine::Director::getInstance().getRunningScene()))
        rotatable->screenDidRotate(width, height);
}
