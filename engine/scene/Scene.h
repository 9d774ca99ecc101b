#pragma once

#include "engine/scene/Node.h"

namespace engine {

// Root of what the director shows; as large as the window.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    const char* kindName() const override { return "Scene"; }

protected:
    Scene();
};

// A plain full-window container.
class Layer : public Node {
public:
    static RefPtr<Layer> create(Node* parent = nullptr);
    const char* kindName() const override { return "Layer"; }

protected:
    Layer();
};

} // namespace engine
