/*
 * Lays out the parts screens have in common, from background and title bar to back button and
 * navigation bar, and offers helpers for buttons, shaders and network messages. Sizes are mostly
 * fractions of the window as measured in the constructor, so the helpers rely on those stored
 * values. Entering a screen schedules a tick; the first tick on which the screen is the active one
 * calls didEnter(), and didUpdate() follows on that tick and later ones. Navigation presses go to
 * the SceneManager, and the key handlers ask here for the main and back buttons.
 */
#include "frame/_UIScene.h"

#include "frame/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Size;
using engine::Vec2;

_UIScene::_UIScene(SceneType type, int withBackground, int withTitleBar, int withBackButton) : sceneType(type) {
    // Just the value 1 switches a part on; 0, 2 or -1 leave it out.
    withBackgroundFlag = withBackground == 1;
    withTitleBarFlag = withTitleBar == 1;
    withBackButtonFlag = withBackButton == 1;
    Size win = engine::Director::getInstance().getWinSize();
    winWidth = win.width;
    winHeight = win.height;
    // In a window 1000 high the navigation bar is 52 high and the small margin 2.5.
    navBarHeight = 0.052f * winHeight;
    smallMargin = 0.0025f * winHeight;
    backgroundLayer = engine::LayerColor::create(kWhite, winWidth, winHeight);
    addChild(backgroundLayer.get());
    bottomLayer = engine::Layer::create(this);
    middleLayer = engine::Layer::create(this);
    topLayer = engine::Layer::create(this);

    if (withBackgroundFlag) {
        // When the picture cannot be had, the white layer alone forms the background.
        if (engine::Texture* texture = AssetManager::getTexture("dm_bg.jpg")) {
            auto sprite = engine::Sprite::createWithTexture(texture);
            sprite->setAnchorPoint(Vec2(0, 0));
            sprite->setPosition(0, 0);
            Size size = texture->getContentSize();
            // Each axis is scaled on its own, so the picture fills the window whatever its
            // proportions.
            sprite->setScale(winWidth / size.width, winHeight / size.height);
            backgroundLayer->addChild(sprite.get());
            background = sprite.get();
        }
    }
    if (withTitleBarFlag) {
        if (engine::Texture* texture = AssetManager::getTexture("dm_titleSmall.png")) {
            auto sprite = engine::Sprite::createWithTexture(texture);
            sprite->setAnchorPoint(Vec2(0, 1));
            sprite->setPosition(0, winHeight);
            Size size = texture->getContentSize();
            float scale = winWidth / size.width;
            // Fitted to the window's width first, then capped at a tenth of its height. In a 1000
            // by 800 window a 500 by 100 picture would be scaled by 2 and stand 200 high; the cap
            // of 80 lowers the scale to 0.8, giving a bar 400 wide and 80 high.
            if (size.height * scale > 0.1f * winHeight) scale = 0.1f * winHeight / size.height;
            sprite->setScale(scale);
            backgroundLayer->addChild(sprite.get());
            titleBar = sprite.get();
            titleBarHeight = size.height * scale;
        }
    }
    if (withBackButtonFlag) {
        if (engine::Texture* texture = AssetManager::getTexture("dm_backButton.png")) {
            float width = 0.08f * winWidth;
            // This is the button's top edge, since its anchor is the upper left corner. Half the
            // button's width above the bar's middle line centres a square picture on the bar: in
            // the 1000 by 800 window with a bar 80 high, 800 - 40 + 40 = 800. Without a title bar
            // the button hangs just below the window's top.
            float y = titleBar ? winHeight - titleBarHeight / 2 + width / 2 : 0.99f * winHeight;
            auto button = Button::create(topLayer.get(), Vec2(0.02f * winWidth, y), texture, Vec2(0, 1));
            button->setScale(width / texture->getContentSize().width);
            button->setReleasedCallback([this](IButton* b) { backPushed(b); });
            backButton = button.get();
            markBackButton(backButton);
        }
    }
    alive = true;
}

_UIScene::~_UIScene() {
    alive = false;
    // Every screen change drops the cached textures.
    engine::TextureCache::getInstance().removeAllTextures();
}

// The screen being left is stored in the history, so the back button leads to it again.
void _UIScene::homePushed(IButton*) { SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::inboxPushed(IButton*) { SceneManager::changeToScene(Inbox_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::sentPushed(IButton*) { SceneManager::changeToScene(Sent_Photos_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::myEventsPushed(IButton*) { SceneManager::changeToScene(My_Events_Scene, TRANSITION_SLIDE_RIGHT, true); }
// The bar can show buttons for this action and the next three, whose bodies here do nothing.
void _UIScene::addPushed(IButton*) {}
void _UIScene::clearPushed(IButton*) {}
void _UIScene::nextPushed(IButton*) {}
void _UIScene::sendPushed(IButton*) {}
void _UIScene::backPushed(IButton*) { SceneManager::goBackToPreviousScene(); }

void _UIScene::setMainButton(Button* button) { mainButton = button; }

Button* _UIScene::getMainButton() const {
    Button* button = mainButton.get();
    // A disabled or hidden button yields null, and Return in the last field then does nothing.
    return button && button->isEnabled() && button->isVisibleInHierarchy() ? button : nullptr;
}

void _UIScene::markBackButton(Button* button) {
    // Several buttons may be marked; shownBackButton() chooses among them at the time of the
    // press.
    if (button) backButtons.emplace_back(button);
}

Button* _UIScene::shownBackButton() const {
    // The one drawn last: a viewer's own back button lies over the title bar's.
    Button* shown = nullptr;
    // Visits the tree in drawing order: children with a negative z-order, the node itself, then
    // the other children. A later match overwrites an earlier one, so the result is the button
    // painted last.
    std::function<void(const engine::Node*)> walk = [&](const engine::Node* node) {
        // A hidden node cuts off its whole subtree, so marked buttons inside a closed viewer are
        // passed over.
        if (!node->isVisible()) return;
        // The split at z-order 0 below needs the children sorted; the const_cast is there because
        // sorting reorders the list of a node reached as const.
        const_cast<engine::Node*>(node)->sortAllChildren();
        const auto& children = node->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i].get());
        for (const auto& marked : backButtons)
            if (marked.get() == node && marked.get()->isEnabled()) shown = marked.get();
        for (; i < children.size(); ++i) walk(children[i].get());
    };
    walk(this);
    return shown;
}

void _UIScene::onEnter() {
    engine::Scene::onEnter();
    // didEnter() is put off to a tick, when the navigator already counts this screen as active.
    // The flag is set again at each entry.
    needsDidEnter = true;
    scheduleUpdate();
}

void _UIScene::update(float dt) {
    // A screen that is sliding out is no longer the active one and gets no more updates.
    // needsDidEnter stays set for a screen that is not active yet.
    if (SceneManager::getActiveScene() != this) return;
    // Keep the scene alive while its own callbacks may replace it.
    engine::RefPtr<_UIScene> protector(this);
    if (needsDidEnter) {
        // Cleared before the call, so didEnter() runs once per entry even if it throws.
        needsDidEnter = false;
        didEnter();
    }
    // Follows in the same tick as didEnter(), even if that has just changed to another screen, so
    // an override must not assume that it is still the active one.
    didUpdate(dt);
}

void _UIScene::onExit() {
    unscheduleUpdate();
    engine::Scene::onExit();
    // Called after the tick is removed and the engine's own exit is done. It also runs for a
    // screen left before its first active tick, so it must not depend on didEnter() having run.
    didExit();
}

namespace {
// A slot's index is both its bit in the mask and its place in navBarButtons. Mask 5, bits 0 and 2,
// therefore gives Home and Sent.
struct NavBarSlot {
    const char* label;
    void (_UIScene::*action)(IButton*);
};
// In bit order.
const NavBarSlot kNavBarSlots[8] = {
    {"   Home", &_UIScene::homePushed},     {"Inbox", &_UIScene::inboxPushed}, {"Sent", &_UIScene::sentPushed},
    {"My Events", &_UIScene::myEventsPushed}, {"Add Quillet", &_UIScene::addPushed}, {"Clear", &_UIScene::clearPushed},
    {"Next", &_UIScene::nextPushed},         {"Send", &_UIScene::sendPushed},
};

// A child of a stretched button keeps its own proportions.
void undoParentScale(engine::Node* child, const engine::Node* parent) {
    float sx = parent->getScaleX(), sy = parent->getScaleY();
    // A zero scale cannot be divided out, so the child is left as it is.
    if (sx == 0 || sy == 0) return;
    // Dividing by the parent's scale cancels it on screen. Under a parent scaled by 2 and 0.5, a
    // child meant for (100, 20) is put at (50, 40) with its scale of 1 turned into 0.5 and 2.
    child->setPosition(child->getPositionX() / sx, child->getPositionY() / sy);
    child->Node::setScale(child->getScaleX() / sx, child->getScaleY() / sy);
}

TextLabel* labelOf(const Button* button) {
    // Takes the first label among the direct children, or null if there is none.
    for (const auto& child : button->getChildren())
        if (auto* label = dynamic_cast<TextLabel*>(child.get())) return label;
    return nullptr;
}

// A navigation label at (x, y) of its button, in window units.
TextLabel* makeNavBarLabel(Button* button, const std::string& text, float fontSize, Vec2 at) {
    auto label = TextLabel::create(button, at, text, fontSize, kWhite, Vec2(0.5f, 0.5f), kBoldFont);
    undoParentScale(label.get(), button);
    // The button holds the label, so this raw pointer serves only until the label is removed from
    // it.
    return label.get();
}
} // namespace

int _UIScene::getNavBarButtonCount(int mask) {
    int count = 0;
    // Bits above the eighth are ignored, here and when the bar is built.
    for (int bit = 0; bit < 8; ++bit)
        if (mask & (1 << bit)) ++count;
    return count;
}

void _UIScene::addNavBarWithButtons(int mask) {
    int n = getNavBarButtonCount(mask);
    // Also keeps the width below from being divided by zero.
    if (n == 0) return;
    // The buttons share the window's width equally: two in a window 1000 wide get 500 each.
    Size size(winWidth / static_cast<float>(n), navBarHeight);
    int textureNumber = std::min(n, 4); // the bar has pictures for one to four buttons
    engine::Texture* texture = AssetManager::getTexture("dm_navBarButton" + std::to_string(textureNumber) + ".png");
    float x = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        // Copied into the callback by value, because the callback outlives this loop.
        auto action = kNavBarSlots[bit].action;
        createNavBarButton(navBarButtons[static_cast<size_t>(bit)], kNavBarSlots[bit].label, x, texture, size,
                           [this, action](IButton* b) { (this->*action)(b); });
    }
    Button* home = navBarButtons[0];
    float homeTextLeft = 0;
    if (!(mask & kNavHome) || !home) {
        // Without Home there is no icon to make room for, but the labels still have to be fitted.
        fitNavBarLabels(size, homeTextLeft);
        return;
    }
    home->setDimChildren(false);
    static const float kIconPlace[4] = {0.4f, 0.25f, 0.2f, 0.15f};
    if (engine::Texture* icon = AssetManager::getTexture("dm_homeButton.png")) {
        auto sprite = engine::Sprite::createWithTexture(icon);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(size.width * kIconPlace[textureNumber - 1], navBarHeight / 2);
        sprite->setScale(0.06f * winWidth / icon->getContentSize().width);
        home->addChild(sprite.get());
        undoParentScale(sprite.get(), home);
        // The right edge of the icon, where the Home label may begin. With two buttons in a window
        // 1000 wide, the icon's centre is at 500 * 0.25 = 125 and its width is 60, so this is 125
        // + 30 = 155. Five or more buttons use the fraction for four.
        homeTextLeft = size.width * kIconPlace[textureNumber - 1] + 0.03f * winWidth;
    }
    fitNavBarLabels(size, homeTextLeft);
}

void _UIScene::fitNavBarLabels(Size size, float homeTextLeft) {
    // One font size for the whole bar, the largest at which every label fits, so it reads evenly.
    const float margin = 0.05f * size.width;
    auto room = [&](size_t slot) {
        // Home's label has to start beyond the icon as well as inside the margin.
        float left = slot == 0 ? std::max(margin, homeTextLeft) : margin;
        return std::pair<float, float>(left, size.width - margin);
    };
    float scale = 1;
    float fontSize = 0;
    for (size_t slot = 0; slot < navBarButtons.size(); ++slot) {
        TextLabel* label = navBarButtons[slot] ? labelOf(navBarButtons[slot]) : nullptr;
        if (!label) continue;
        auto [left, right] = room(slot);
        fontSize = label->getFontSize();
        // Comparable with window units because the label's own scale cancels that of its button.
        float width = label->getContentSize().width;
        // The tightest label decides for all. With buttons 500 wide and an icon ending at 155,
        // Home has room from 155 to 475, or 320. A label 400 wide gives 0.8, and a font size of
        // 31.2 becomes 24.96, rounded down to 24.
        if (width > right - left) scale = std::min(scale, (right - left) / width);
    }
    // No button carries a label, so there is nothing to fit.
    if (fontSize == 0) return;
    float fitted = scale < 1 ? std::floor(fontSize * scale) : fontSize;
    for (size_t slot = 0; slot < navBarButtons.size(); ++slot) {
        Button* button = navBarButtons[slot];
        TextLabel* label = button ? labelOf(button) : nullptr;
        if (!label) continue;
        auto [left, right] = room(slot);
        // Copied before the label is removed, since the removal may destroy it. Labels are made
        // anew even when their size stays the same, because each also moves to the middle of its
        // room.
        std::string text = label->getText();
        Vec2 at((left + right) / 2, size.height / 2);
        label->removeFromParent();
        label = makeNavBarLabel(button, text, fitted, at);
        // Glyph widths do not scale exactly with the size: step down until it fits.
        for (float smaller = fitted - 1; label->getContentSize().width > right - left && smaller >= 6; --smaller) {
            // This steps one label down on its own, so it can end smaller than its neighbours. No
            // size below 6 is tried, even if the text is still too wide.
            label->removeFromParent();
            label = makeNavBarLabel(button, text, smaller, at);
        }
    }
}

void _UIScene::createNavBarButton(Button*& slot, const std::string& label, float& x, engine::Texture* texture,
                                  Size size, const ButtonCallback& callback) {
    // With the bar height set in the constructor the first term is the smaller: in a window 1000
    // high, 31.2 against 40.
    float fontSize = std::min(0.6f * navBarHeight, 0.04f * winHeight);
    engine::RefPtr<Button> button;
    if (texture) {
        button = Button::create(topLayer.get(), Vec2(x, 0), texture, Vec2(0, 0));
        Size textureSize = texture->getContentSize();
        // Stretches the picture unevenly to the slot's size, which is why labels and icon on it go
        // through undoParentScale().
        button->setScale(size.width / textureSize.width, size.height / textureSize.height);
    } else {
        // Without the picture the bar still works.
        button = Button::create(topLayer.get(), Vec2(x, 0), size, engine::Color4B(60, 60, 60, 255), Vec2(0, 0));
    }
    button->setReleasedCallback(callback);
    makeNavBarLabel(button.get(), label, fontSize, Vec2(size.width / 2, size.height / 2));
    slot = button.get();
    // x belongs to the caller: moving it by one width places the next button directly beside this
    // one.
    x += size.width;
}

void _UIScene::addSceneLabel(TextureID id) {
    // An id of 0 stands for a screen without a label picture.
    if (id == 0) return;
    engine::Texture* texture = AssetManager::getTexture(id);
    if (!texture) return;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0, 1));
    sprite->setPosition(0.02f * winWidth, 0.91f * winHeight);
    // The height is set to 4% of the window and the width follows, so the picture spans 87% to 91%
    // of the window's height.
    sprite->setScale(0.04f * winHeight / texture->getContentSize().height);
    topLayer->addChild(sprite.get());
    sceneLabel = sprite.get();
}

engine::RefPtr<Button> _UIScene::newButton(engine::Node* parent, Vec2 position, Size size, const ButtonCallback& callback,
                                           const std::string& label, engine::Texture* icon, Vec2 anchor,
                                           float iconScale) {
    // Measured once, at the first button.
    static const int borderWidth = static_cast<int>(0.003f * winHeight);
    auto button = Button::create(parent, position, size, engine::Color4B(0, 0, 0, 0),
                                 engine::Color4B(255, 255, 255, 37), borderWidth, engine::Color4B(255, 255, 255, 37),
                                 anchor);
    // With neither icon nor text the button stays a bare frame.
    if (icon || !label.empty()) addLabelAndIconToButton(button.get(), label, icon, 0, kFont, iconScale);
    button->setReleasedCallback(callback);
    return button;
}

void _UIScene::addLabelAndIconToButton(Button* button, const std::string& label, engine::Texture* icon, float fontSize,
                                       const std::string& fontFile, float iconScale) {
    if (!button) return;
    Size size = button->getContentSize();
    float margin = 0.06f * size.width;
    if (!icon) {
        if (!label.empty()) button->setLabel(label, fontSize, kWhite, kFont);
        return;
    }
    auto sprite = engine::Sprite::createWithTexture(icon);
    sprite->setAnchorPoint(Vec2(0, 0.5f));
    sprite->setPosition(margin, size.height / 2);
    float iconHeight = icon->getContentSize().height;
    if (iconHeight > 0) sprite->setScale(iconScale * size.height / iconHeight);
    button->addChild(sprite.get());
    if (label.empty()) return;
    // The bounding box includes the scale set above, unlike the content size.
    float iconRight = margin + sprite->getBoundingBox().size.width;
    // Of the three margins one is the gap between icon and text and two stay free on the right. In
    // a button 200 wide the margin is 12; an icon drawn 40 wide ends at 52, and the text gets 200
    // - 52 - 36 = 112, from 64 to 176.
    float width = size.width - iconRight - 3 * margin;
    // The width is kept at 1 or more, as a wide icon in a narrow button can leave a negative rest.
    TextLabel::create(button, Vec2(iconRight + margin, size.height / 2), label, Size(std::max(width, 1.0f), size.height),
                      fontSize, engine::Color4B(0, 0, 0, 0), kWhite, Vec2(0, 0.5f), 0, engine::Color4B(0, 0, 0, 0),
                      fontFile, false);
}

bool _UIScene::applyShader(engine::Node* node, const std::string& name) {
    // On either failure the node keeps the program it had, and the caller learns of it through the
    // return value.
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @_UIScene::applyShader() - %s needs a sprite", name.c_str());
        return false;
    }
    engine::ShaderProgram* program =
        engine::ShaderCache::getInstance().getOrCreateFromFiles(name, name + ".vsh", name + ".fsh");
    if (!program) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @_UIScene::applyShader() - cannot build %s", name.c_str());
        return false;
    }
    program->updateUniforms();
    sprite->setProgram(program);
    return true;
}

void _UIScene::displayNetworkRequiredMsg() {
    UIMessageBox::createMessageBox(nullptr, "No Internet Connection!",
                                   "An internet connection is required to use this feature. Please try again later.", 1,
                                   "Okay");
}

void _UIScene::displayNetworkErrorMsg(const std::string& title) {
    // An empty title is replaced by "Error".
    UIMessageBox::createMessageBox(nullptr, title.empty() ? "Error" : title,
                                   "Something went wrong. Please check your network connection then try again.", 1,
                                   "Okay");
}
