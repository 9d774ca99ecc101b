/*
 * Looks up the parent for overlays afresh on each call, caching nothing, so the answer can change
 * between calls.
 */
#include "widgets/ActiveScene.h"

#include "frame/SceneManager.h"
#include "frame/_UIScene.h"

#include "engine/scene/Director.h"

engine::Node* overlayScene() {
    if (_UIScene* active = SceneManager::getActiveScene()) return active;
    return engine::Director::getInstance().getRunningScene();
}
