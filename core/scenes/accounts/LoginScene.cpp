#include "scenes/accounts/LoginScene.h"

#include "engine/scene/Label.h"

LoginScene::LoginScene() : _UIScene(Login_Scene, 0, 0, 0) {
    auto title = engine::Label::createWithTTF("Zedezada", "fonts/ThonburiBold.ttf", winHeight * 0.06f);
    title->setTextColor(engine::Color4B(40, 52, 80, 255));
    title->setPosition(winWidth / 2, winHeight * 0.6f);
    middleLayer->addChild(title.get());
    auto subtitle = engine::Label::createWithTTF("Sign in is coming soon", "fonts/Thonburi.ttf", winHeight * 0.025f);
    subtitle->setTextColor(engine::Color4B(90, 90, 90, 255));
    subtitle->setPosition(winWidth / 2, winHeight * 0.52f);
    middleLayer->addChild(subtitle.get());
}
