#pragma once

#include <functional>

namespace engine {
class Node;
}

// Where overlays (message boxes, toasts, loading notices) go: the navigator's active scene,
// or the engine's running scene when the navigator has none. Null without either.
engine::Node* overlayScene();
// The navigator, which sits above the widgets, tells them its active scene through this.
void setOverlaySceneSource(std::function<engine::Node*()> source);
