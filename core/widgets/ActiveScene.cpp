/*
 * Asks the registered source for the scene on every call, so a scene change needs no new
 * registration.
 */
#include "widgets/ActiveScene.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <utility>

namespace {
// Built on first use, so the setter may run during static initialisation.
std::function<engine::Node*()>& overlaySceneSource() {
    static std::function<engine::Node*()> source;
    return source;
}
} // namespace

void setOverlaySceneSource(std::function<engine::Node*()> source) { overlaySceneSource() = std::move(source); }

engine::Node* overlayScene() {
    if (const auto& source = overlaySceneSource())
        if (engine::Node* active = source()) return active;
    return engine::Director::getInstance().getRunningScene();
}
