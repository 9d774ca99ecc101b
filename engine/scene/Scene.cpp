/*
 * Builds the two full-window containers, each taking the director's window size once in its
 * constructor, before any parent is attached.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace engine {

Scene::Scene() { setContentSize(Director::getInstance().getWinSize()); }

RefPtr<Scene> Scene::create() { return RefPtr<Scene>(new Scene()); }

Layer::Layer() { setContentSize(Director::getInstance().getWinSize()); }

RefPtr<Layer> Layer::create(Node* parent) {
    RefPtr<Layer> layer(new Layer());
    layer->attachTo(parent);
    return layer;
}

} // namespace engine
