/*
 * Turns the director's key, submit and focus callbacks into presses on whatever the user sees on
 * top. The handlers start from the navigator's active scene and look for a loading notice first,
 * then a picker, then a dialog. The two that press something also require that scene to be the one
 * the director runs, while focusScope() answers during a slide as well.
 */
#include "frame/SceneKeys.h"

#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/ScrollList.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Director.h"

namespace SceneKeys {

namespace {
// The active screen when it alone is on stage (not sliding in or out).
_UIScene* settledScene() {
    _UIScene* scene = SceneManager::getActiveScene();
    // During a slide the director runs the transition node, not the screen itself, so this
    // comparison fails until the slide has ended.
    if (!scene || engine::Director::getInstance().getRunningScene() != scene) return nullptr;
    return scene;
}

LoadingMessage* shownNotice(engine::Node* scene) {
    // Looks at direct children only; a notice nested deeper does not block the keys.
    for (const auto& child : scene->getChildren())
        if (auto* notice = dynamic_cast<LoadingMessage*>(child.get()); notice && notice->isVisible()) return notice;
    return nullptr;
}

// A picker over a darkened screen (the last drawn), which a touch beside it closes.
ScrollList* shownPicker(engine::Node* node) {
    if (!node->isVisible()) return nullptr;
    // Puts the children in drawing order, so that the last match found below is the one drawn
    // last.
    node->sortAllChildren();
    ScrollList* found = nullptr;
    if (auto* list = dynamic_cast<ScrollList*>(node); list && list->getBackgroundDimmer()) found = list;
    for (const auto& child : node->getChildren())
        if (ScrollList* inner = shownPicker(child.get())) found = inner;
    return found;
}

bool isInside(engine::Node* node, engine::Node* ancestor) {
    for (; node; node = node->getParent())
        if (node == ancestor) return true;
    return false;
}

// What Escape closes first: a picker opened inside the dialog on top, else that dialog, else a
// picker on the screen.
struct OnTop {
    UIMessageBox* box = nullptr;
    ScrollList* picker = nullptr;
};
OnTop onTop(engine::Node* scene) {
    OnTop top{UIMessageBox::topmostOn(scene), shownPicker(scene)};
    // With a dialog up, a picker outside it is dropped: Escape answers the dialog first.
    if (top.box && top.picker && !isInside(top.picker, top.box)) top.picker = nullptr;
    return top;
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
    // The press may replace the screen, so it is held until the handler returns.
    engine::RefPtr<_UIScene> protector(scene);
    OnTop top = onTop(scene);
    if (top.picker) {
        top.picker->getBackgroundDimmer()->click();
        return;
    }
    if (top.box) {
        top.box->answerCancel();
        return;
    }
    if (Button* back = scene->shownBackButton()) back->click();
}

void returnInLastField() {
    _UIScene* scene = settledScene();
    if (!scene || shownNotice(scene)) return;
    if (OnTop top = onTop(scene); top.box || top.picker) return;
    engine::RefPtr<_UIScene> protector(scene);
    if (Button* main = scene->getMainButton()) main->click();
}

engine::Node* focusScope() {
    _UIScene* scene = SceneManager::getActiveScene();
    if (!scene) return nullptr;
    if (LoadingMessage* notice = shownNotice(scene)) return notice;
    OnTop top = onTop(scene);
    if (top.picker) return top.picker;
    return top.box;
}

} // namespace SceneKeys
