#pragma once

#include "frame/SceneType.h"

#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

#include <array>

class IButton;
class Button;

// Base of every screen: a white backdrop and three drawing layers above it, and the
// enter/update/exit moments, which a screen only receives while it is the active one.
class _UIScene : public engine::Scene {
public:
    _UIScene(SceneType type, int withBackground, int withTitleBar, int withBackButton);
    ~_UIScene() override;

    virtual void homePushed(IButton* button);
    virtual void inboxPushed(IButton* button);
    virtual void sentPushed(IButton* button);
    virtual void myEventsPushed(IButton* button);
    virtual void addPushed(IButton* button);
    virtual void clearPushed(IButton* button);
    virtual void nextPushed(IButton* button);
    virtual void sendPushed(IButton* button);
    virtual void backPushed(IButton* button);
    virtual void didEnter() = 0;
    virtual void didExit() = 0;
    virtual void didUpdate(float seconds) = 0;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    const char* kindName() const override { return "UIScene"; }

    SceneType sceneType;
    bool needsDidEnter = true;
    bool alive = false;
    engine::RefPtr<engine::LayerColor> backgroundLayer;
    engine::RefPtr<engine::Layer> bottomLayer;
    engine::RefPtr<engine::Layer> middleLayer;
    engine::RefPtr<engine::Layer> topLayer;
    float winWidth = 0;
    float winHeight = 0;
    std::array<Button*, 8> navBarButtons{};
    Button* backButton = nullptr;
    engine::Node* titleBar = nullptr;
    engine::Node* background = nullptr;
    engine::Node* sceneLabel = nullptr;
    float titleBarHeight = 0;
    float navBarHeight = 0;
    float smallMargin = 0;

protected:
    bool withBackgroundFlag = false;
    bool withTitleBarFlag = false;
    bool withBackButtonFlag = false;
};
