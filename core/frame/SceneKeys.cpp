#include "frame/SceneKeys.h"

#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Director.h"

namespace SceneKeys {

namespace {
// The active screen when it alone is on stage (not sliding in or out).
_UIScene* settledScene() {
    _UIScene* scene = SceneManager::getActiveScene();
    if (!scene || engine::Director::getInstance().getRunningScene() != scene) return nullptr;
    return scene;
}

LoadingMessage* shownNotice(engine::Node* scene) {
    for (const auto& child : scene->getChildren())
        if (auto* notice = dynamic_cast<LoadingMessage*>(child.get()); notice && notice->isVisible()) return notice;
    return nullptr;
}
} // namespace

void install() {
    auto& director = engine::Director::getInstance();
    director.onKey = [](engine::KeyCode key, engine::KeyModifiers) {
        if (key == engine::KeyCode::Escape) escapePressed();
    };
    director.onSubmit = [] { returnInLastField(); };
    director.focusScope = [] { return focusScope(); };
}

void escapePressed() {
    _UIScene* scene = settledScene();
    if (!scene || shownNotice(scene)) return;
    engine::RefPtr<_UIScene> protector(scene);
    if (UIMessageBox* box = UIMessageBox::topmostOn(scene)) {
        box->answerCancel();
        return;
    }
    if (Button* back = scene->shownBackButton()) back->click();
}

void returnInLastField() {
    _UIScene* scene = settledScene();
    if (!scene || shownNotice(scene) || UIMessageBox::topmostOn(scene)) return;
    engine::RefPtr<_UIScene> protector(scene);
    if (Button* main = scene->getMainButton()) main->click();
}

engine::Node* focusScope() {
    _UIScene* scene = SceneManager::getActiveScene();
    if (!scene) return nullptr;
    if (LoadingMessage* notice = shownNotice(scene)) return notice;
    if (UIMessageBox* box = UIMessageBox::topmostOn(scene)) return box;
    return nullptr;
}

} // namespace SceneKeys
