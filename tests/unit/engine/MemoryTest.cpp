/*
 * Replaces scenes many times and checks that neither objects nor textures pile up. Each cycle
 * builds a scene with sprites, a label and shapes, shows it directly or through a slide
 * transition, runs the director's loop and empties the texture cache. The live counts after two
 * cycles are the baseline that 200 more must come back to.
 */
#include "GlTestContext.h"

#include "engine/base/Clock.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionSlideIn.h"

using namespace engine;

namespace {

class Memory : public GlTest {};

RefPtr<Scene> busyScene(int n) {
    auto scene = Scene::create();
    Image image;
    image.width = image.height = 8;
    image.pixels.assign(8 * 8 * 4, static_cast<std::uint8_t>(n));
    auto texture = Texture::createWithImage(image);
    TextureCache::getInstance().addTexture(texture.get(), "scene-texture");
    for (int i = 0; i < 5; ++i) {
        auto sprite = Sprite::createWithTexture(texture.get());
        sprite->setPosition(static_cast<float>(i * 10), 10);
        scene->addChild(sprite.get());
    }
    auto label = Label::createWithSystemFont("Scene " + std::to_string(n), "DejaVu Sans", 12);
    label->setPosition(32, 40);
    scene->addChild(label.get());
    auto shapes = DrawNode::create();
    shapes->drawDot(Vec2(5, 5), 4, Color4F(1, 0, 0, 1));
    scene->addChild(shapes.get());
    return scene;
}

TEST_F(Memory, SceneReplacementsLeaveNoLiveObjectsOrTexturesBehind) {
    auto& director = Director::getInstance();
    auto cycle = [&](int n) {
        auto scene = busyScene(n);
        if (n % 2) director.replaceScene(TransitionSlideIn::create(0.5f, scene.get(), TransitionSlideIn::From::Right).get());
        else director.runWithScene(scene.get());
        // 25 steps of 0.025 make 0.625 seconds, so the transition of 0.5 seconds has time to
        // finish.
        for (int f = 0; f < 25; ++f) director.mainLoop(0.025f);
        TextureCache::getInstance().removeAllTextures(); // as every screen change does
    };
    // One direct change and one transition run first, so whatever they create once and keep is
    // already in the baseline. Cycles 1 and 201 are both transitions, so the two measurements
    // follow the same kind of change.
    cycle(0);
    cycle(1);
    auto objects = Ref::liveObjectCount();
    int textures = Texture::liveTextureCount();
    for (int n = 2; n < 202; ++n) cycle(n);
    EXPECT_EQ(Ref::liveObjectCount(), objects);
    EXPECT_EQ(Texture::liveTextureCount(), textures);
}

} // namespace
