#pragma once

#include "utils/AssetManager.h"
#include "frame/SceneType.h"

#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Texture;
}
class IButton;
class Button;

// Base of every screen: a white backdrop with an optional background picture, title bar and
// back button, three drawing layers above it, an optional navigation bar and scene label,
// shared builders, and the enter/update/exit moments, which a screen only receives while it
// is the active one.
class _UIScene : public engine::Scene {
public:
    using ButtonCallback = std::function<void(IButton*)>;

    // Each flag counts only when it equals 1.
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

    // The navigation bar's buttons, as bits of the mask addNavBarWithButtons takes.
    enum NavBarButton : int {
        kNavHome = 1 << 0,
        kNavInbox = 1 << 1,
        kNavSent = 1 << 2,
        kNavMyEvents = 1 << 3,
        kNavAdd = 1 << 4,
        kNavClear = 1 << 5,
        kNavNext = 1 << 6,
        kNavSend = 1 << 7,
        kNavMain = kNavHome | kNavInbox | kNavSent | kNavMyEvents,
    };
    void addNavBarWithButtons(int mask);
    static int getNavBarButtonCount(int mask);
    void createNavBarButton(Button*& slot, const std::string& label, float& x, engine::Texture* texture,
                            engine::Size size, const ButtonCallback& callback);
    void addSceneLabel(TextureID id);
    engine::RefPtr<Button> newButton(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                     const ButtonCallback& callback, const std::string& label = "",
                                     engine::Texture* icon = nullptr, engine::Vec2 anchor = {0.5f, 0.5f},
                                     float iconScale = 0.6f);
    void addLabelAndIconToButton(Button* button, const std::string& label, engine::Texture* icon, float fontSize,
                                 const std::string& fontFile, float iconScale);
    // The program from name + ".vsh" and name + ".fsh"; false (logged) when it cannot be built.
    bool applyShader(engine::Node* node, const std::string& name);
    // What the desktop's keys press (SceneKeys): Return in the last field presses the main
    // button; Escape presses the topmost back button shown, the title bar's or one marked here.
    void setMainButton(Button* button);
    Button* getMainButton() const;
    void markBackButton(Button* button);
    Button* shownBackButton() const;
    void displayNetworkRequiredMsg();
    void displayNetworkErrorMsg(const std::string& title);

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
    // Every navigation label within its own button, Home's to the right of its icon.
    void fitNavBarLabels(engine::Size buttonSize, float homeTextLeft);

    engine::WeakPtr<Button> mainButton;
    std::vector<engine::WeakPtr<Button>> backButtons;
    bool withBackgroundFlag = false;
    bool withTitleBarFlag = false;
    bool withBackButtonFlag = false;
};
