#include "widgets/LoadingMessage.h"

#include "widgets/ActiveScene.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <new>

using namespace ScreenTheme;

using namespace engine;


RefPtr<LoadingMessage> LoadingMessage::showWithMessage(Node* scene, const std::string& message) {
    auto& director = Director::getInstance();
    Size win = director.getWinSize();
    RefPtr<LoadingMessage> notice(new LoadingMessage());
    // The navigator's scene rather than a slide in progress, which is dropped when it ends.
    Node* parent = scene ? scene : overlayScene();
    if (parent) parent->addChild(notice.get());
    try {
        auto layer = Button::create(notice.get(), Vec2(0, 0), win, Color4B(0, 0, 0, 150), Vec2(0, 0));
        layer->setDimOnPress(false);
        notice->layer = layer.get();
        auto label = TextLabel::create(layer.get(), Vec2(0.5f * win.width, 0.5f * win.height), message,
                                       Size(0.8f * win.width, 0.06f * win.height), 0.04f * win.height,
                                       Color4B(50, 50, 50, 255), kWhite, Vec2(0.5f, 0.5f), 3,
                                       Color4B(0, 0, 0, 255), kBoldFont, false);
        notice->text = label.get();
    } catch (...) {
        // Half a notice would block the screen with nothing to take it away.
        notice->remove();
        throw;
    }
    return notice;
}

void LoadingMessage::remove() {
    RefPtr<LoadingMessage> protector(this);
    // Hidden first: taking nodes away can run out of memory, and a hidden notice blocks nothing
    // (it then goes with its screen).
    setVisible(false);
    try {
        if (layer) {
            layer->removeFromParent();
            layer = nullptr;
            text = nullptr;
        }
        removeFromParent();
    } catch (const std::bad_alloc&) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @LoadingMessage::remove() - out of memory, left hidden");
    }
}
