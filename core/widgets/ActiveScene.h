#pragma once

namespace engine {
class Node;
}

// Where overlays (message boxes, toasts, loading notices) go: the navigator's active scene,
// or the engine's running scene when the navigator has none. Null without either.
engine::Node* overlayScene();
