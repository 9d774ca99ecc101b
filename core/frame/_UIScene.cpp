#include "frame/_UIScene.h"

#include "frame/SceneManager.h"

#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

_UIScene::_UIScene(SceneType type, int withBackground, int withTitleBar, int withBackButton) : sceneType(type) {
    withBackgroundFlag = withBackground == 1;
    withTitleBarFlag = withTitleBar == 1;
    withBackButtonFlag = withBackButton == 1;
    engine::Size win = engine::Director::getInstance().getWinSize();
    winWidth = win.width;
    winHeight = win.height;
    navBarHeight = 0.052f * winHeight;
    smallMargin = 0.0025f * winHeight;
    backgroundLayer = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), winWidth, winHeight);
    addChild(backgroundLayer.get());
    bottomLayer = engine::Layer::create(this);
    middleLayer = engine::Layer::create(this);
    topLayer = engine::Layer::create(this);
    alive = true;
}

_UIScene::~_UIScene() {
    alive = false;
    // Every screen change drops the cached textures.
    engine::TextureCache::getInstance().removeAllTextures();
}

void _UIScene::homePushed(IButton*) { SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::inboxPushed(IButton*) { SceneManager::changeToScene(Inbox_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::sentPushed(IButton*) { SceneManager::changeToScene(Sent_Photos_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::myEventsPushed(IButton*) { SceneManager::changeToScene(My_Events_Scene, TRANSITION_SLIDE_RIGHT, true); }
void _UIScene::addPushed(IButton*) {}
void _UIScene::clearPushed(IButton*) {}
void _UIScene::nextPushed(IButton*) {}
void _UIScene::sendPushed(IButton*) {}
void _UIScene::backPushed(IButton*) { SceneManager::goBackToPreviousScene(); }

void _UIScene::onEnter() {
    engine::Scene::onEnter();
    needsDidEnter = true;
    scheduleUpdate();
}

void _UIScene::update(float dt) {
    if (SceneManager::getActiveScene() != this) return;
    // Keep the scene alive while its own callbacks may replace it.
    engine::RefPtr<_UIScene> protector(this);
    if (needsDidEnter) {
        needsDidEnter = false;
        didEnter();
    }
    didUpdate(dt);
}

void _UIScene::onExit() {
    unscheduleUpdate();
    engine::Scene::onExit();
    didExit();
}
